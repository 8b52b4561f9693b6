// Takes that fail, on the audio service playing a fake device: each one is reported (the start
// refused, or the take ended through the service's interruption callback), none leaves a file
// without audio behind, and every file left claims no more audio in its header than it holds.
#include "audio/AudioRecorderProcessor.h"
#include "audio/ZephyneAudioService.h"
#include "services/ErrorMessageManager.h"

#include "tests/support/OwnMountNamespace.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/WavHeaderClaim.h"
#include "tests/support/WavReader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using ambrel::ZephyneAudioService;
using testsupport::pump;
using testsupport::pumpUntil;
using testsupport::ServiceOnFakeDevice;

namespace
{
constexpr int studioBlock = 256;
constexpr double studioRate = 48000.0;

// The service on a fresh card with a take folder of its own, and the takes it reported ended.
struct Studio
{
    Studio()
    {
        card.service.onRecordingInterrupted = [this] (const juce::File& take) { interrupted.add (take); };
        card.service.setRecordingDirectory (folder.getFullPathName());
    }

    ~Studio()
    {
        card.service.onRecordingInterrupted = nullptr;
        if (mounted)
            unmount();
        folder.deleteRecursively();
    }

    ::testing::AssertionResult mount (const std::string& tmpfsOptions)
    {
        mounted = testsupport::mountTmpfs (folder, tmpfsOptions);
        return mounted ? ::testing::AssertionSuccess()
                       : ::testing::AssertionFailure() << "no tmpfs (" << tmpfsOptions << ") on the folder";
    }

    // Lazily, as the take still holds its file open.
    void unmount()
    {
        testsupport::run ({ "umount", "-l", folder.getFullPathName().toStdString() });
        mounted = false;
    }

    // The device manager announces a change; true once the graph was rebuilt for it.
    bool rebuiltAfter (const std::function<void()>& change)
    {
        const auto before = card.rebuilds;
        change();
        return pumpUntil ("the graph rebuilt", [&] { return card.rebuilds > before; });
    }

    // Blocks of a tone on the voice input, at about twice real time, so the writer's FIFO never
    // overflows, until the condition holds; false when it did not within the deadline.
    ::testing::AssertionResult feedUntil (const std::string& what, const std::function<bool()>& done)
    {
        juce::AudioBuffer<float> tone (4, studioBlock);
        tone.clear();
        return testsupport::waitUntil (
            what, done, testsupport::generousMs,
            [&]
            {
                for (int i = 0; i < studioBlock; ++i)
                    tone.setSample (0, i, 0.5f * (float) std::sin (2 * M_PI * 440 * (double) (fed + i) / studioRate));
                fed += studioBlock;
                card.process (tone);
                pump (2);
            });
    }

    // With the message loop standing still, so that the service does not look at the take.
    void feedUntilAWriteFails()
    {
        const auto& recorder = dynamic_cast<const AudioRecorderProcessor&> (
            *card.service.getProcessorNode (ProcessorType::AudioRecorder)->getProcessor());
        juce::AudioBuffer<float> level (4, studioBlock);
        level.clear();
        for (int i = 0; i < studioBlock; ++i)
            level.setSample (0, i, 0.1f);
        EXPECT_TRUE (testsupport::waitUntil ("a write of the take to fail", [&recorder] { return recorder.isTakeLost(); },
                                             testsupport::generousMs,
                                             [&]
                                             {
                                                 card.process (level);
                                                 juce::Thread::sleep (2);
                                             }));
    }

    ::testing::AssertionResult feedSeconds (double seconds)
    {
        const auto until = fed + (juce::int64) (seconds * studioRate);
        return feedUntil ("blocks fed", [&] { return fed >= until; });
    }

    void stopUnannounced()
    {
        card.manager().removeChangeListener (&card.service);
        card.device()->close();
    }

    juce::Array<juce::File> takesLeft() const
    {
        return folder.isDirectory() ? folder.findChildFiles (juce::File::findFiles, false, "*.wav")
                                    : juce::Array<juce::File>();
    }

    ServiceOnFakeDevice card;
    const juce::File folder = testsupport::temporaryFolder ("parlune-takes");
    juce::Array<juce::File> interrupted;
    juce::int64 fed = 0;
    bool mounted = false;
};

bool fillVolume (const juce::File& folder)
{
    testsupport::run ({ "dd", "if=/dev/zero", "of=" + folder.getChildFile ("filler").getFullPathName().toStdString(),
                        "bs=4096" });
    return folder.getBytesFreeOnVolume() == 0;
}
} // namespace

TEST (RecordingFailures, EachIsReportedAndLeavesNoFileWithoutAudio)
{
    const bool canMount = testsupport::inOwnMountNamespace();
    if (! canMount && testsupport::canMakeOwnMountNamespace())
    {
        EXPECT_TRUE (testsupport::passesInOwnMountNamespace());
        return;
    }

    struct Case
    {
        const char* what;
        const char* tmpfsOptions; // a tmpfs on the folder, with these options; null: none
        // Before the start; false when the case could not be set up.
        std::function<bool (Studio&)> before;
        // While the take runs, after a quarter of a second of audio; empty: the start is refused.
        std::function<void (Studio&)> during;
        bool keepsAudio; // the take's file stays, with what was recorded
        double secondsBefore = 0.25;
        bool strangerAtThePath = false; // another program's file took the take's place, and stays
    };
    const auto nothing = [] (Studio&) { return true; };
    const auto removeFolder = [] (Studio& s) { s.folder.deleteRecursively(); };
    const juce::String strangerText = "another program's file";
    const Case cases[] = {
        { "the folder removed during the take", nullptr, nothing, removeFolder, false },
        { "the take's file removed during the take", nullptr, nothing,
          [] (Studio& s) { s.takesLeft().getFirst().deleteFile(); }, false },
        { "another file put in the take's place during the take", nullptr, nothing,
          [&] (Studio& s)
          {
              const auto take = s.takesLeft().getFirst();
              take.deleteFile();
              take.replaceWithText (strangerText);
          },
          true, 0.25, true },
        { "a file put in the folder's place during the take", nullptr, nothing,
          [&] (Studio& s)
          {
              removeFolder (s);
              s.folder.replaceWithText ("not a folder");
          },
          false },
        { "the folder read-only", "ro", nothing, {}, false },
        { "the disk full at the start", "size=64k", [] (Studio& s) { return fillVolume (s.folder); }, {}, false },
        // The feeding after the moment of audio fills it.
        { "the disk filling during the take", "size=256k", nothing, [] (Studio&) {}, true },
        // Before the failure was looked at: the message loop does not run until the stop.
        { "the disk filling, the take stopped by the user", "size=256k", nothing,
          [] (Studio& s)
          {
              s.feedUntilAWriteFails();
              s.card.service.stopRecording();
          },
          true },
        { "the folder's file system unmounted during the take", "size=4m", nothing,
          [] (Studio& s) { s.unmount(); }, false },
        { "no device open", nullptr,
          [] (Studio& s) { return s.rebuiltAfter ([&] { s.card.manager().closeAudioDevice(); }); }, {}, false },
        // As JACK's device closes itself when its server goes away, leaving the device manager
        // holding it.
        { "a device that stopped on its own", nullptr,
          [] (Studio& s) { return s.rebuiltAfter ([&] { s.card.device()->close(); }); }, {}, false },
        // The graph may miss a device's end: JACK's device announces its ports' connections
        // changing as its server goes, which the service follows without a rebuild. The graph,
        // and its recorder, stay prepared for the device.
        { "a device that stopped on its own, unannounced", nullptr,
          [] (Studio& s)
          {
              s.stopUnannounced();
              return true;
          },
          {}, false },
        { "the device stopping on its own during the take", nullptr, nothing,
          [] (Studio& s) { s.card.device()->close(); }, true },
        { "the device stopping on its own, unannounced, during the take", nullptr, nothing,
          [] (Studio& s) { s.stopUnannounced(); }, true },
        { "the device stopping before any audio reached the take", nullptr, nothing,
          [] (Studio& s) { s.card.device()->close(); }, false, 0.0 },
    };

    juce::StringArray notRun;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (c.tmpfsOptions != nullptr && ! canMount)
        {
            notRun.add (c.what);
            continue;
        }

        Studio studio;
        ASSERT_TRUE (studio.card.open (studioRate, studioBlock));
        if (c.tmpfsOptions != nullptr)
        {
            ASSERT_TRUE (studio.mount (c.tmpfsOptions));
        }
        ASSERT_TRUE (c.before (studio));

        const bool started = studio.card.service.startRecording();
        EXPECT_EQ (started, c.during != nullptr);
        const auto take = started ? studio.takesLeft().getFirst() : juce::File();
        if (started && c.during)
        {
            ASSERT_TRUE (studio.feedSeconds (c.secondsBefore));
            c.during (studio);
            EXPECT_TRUE (studio.feedUntil ("the take reported ended", [&] { return ! studio.interrupted.isEmpty(); }));
            ASSERT_EQ (studio.interrupted.size(), 1);
            EXPECT_EQ (studio.interrupted[0], take);
            EXPECT_EQ (take.existsAsFile(), c.keepsAudio);
        }
        EXPECT_FALSE (studio.card.service.isRecording());
        if (! started)
        {
            EXPECT_TRUE (studio.takesLeft().isEmpty());
        }

        // Nothing more is written, and nothing is reported twice.
        const auto sizesOf = [] (const juce::Array<juce::File>& files)
        {
            std::vector<juce::int64> sizes;
            for (const auto& file : files)
                sizes.push_back (file.getSize());
            return sizes;
        };
        const auto sizes = sizesOf (studio.takesLeft());
        EXPECT_TRUE (studio.feedSeconds (0.25));
        EXPECT_EQ (studio.interrupted.size(), started ? 1 : 0);
        EXPECT_EQ (sizesOf (studio.takesLeft()), sizes);

        if (c.strangerAtThePath)
        {
            EXPECT_EQ (take.loadFileAsString(), strangerText);
        }
        for (const auto& file : studio.takesLeft())
        {
            if (c.strangerAtThePath && file == take)
                continue;
            const auto claim = testsupport::readWavHeaderClaim (file);
            EXPECT_TRUE (claim.claimsNoMoreThanTheFileHolds()) << file.getFileName() << ": " << claim;
            EXPECT_GT (claim.dataBytes, 0) << file.getFileName();
            const auto reader = testsupport::openWav (file);
            EXPECT_TRUE (reader != nullptr && reader->lengthInSamples > 0) << file.getFileName();
        }
        if (c.keepsAudio)
        {
            EXPECT_EQ (studio.takesLeft().size(), 1);
        }
    }

    if (! notRun.isEmpty())
        GTEST_SKIP() << "not run, for want of a mount namespace of the test's own (root or CAP_SYS_ADMIN): "
                     << notRun.joinIntoString ("; ");
}
