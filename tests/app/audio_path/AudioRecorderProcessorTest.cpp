// The recorder writes WAV takes through its own thread; names follow the date.
#include <gtest/gtest.h>

#include "audio/AudioRecorderProcessor.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/Waiting.h"
#include "tests/support/WavHeaderClaim.h"
#include "tests/support/WavReader.h"

#include <atomic>
#include <thread>

namespace
{
// Fixture for the recorder tests: each test gets its own temporary folder for its takes, and the
// helpers feed known audio and check the WAV file that results.
class Recorder : public testing::Test
{
protected:
    void SetUp() override
    {
        // A name no other test process can pick: ctest runs these side by side, and a free name
        // checked first is shared by two processes that both find it free.
        folder = testsupport::temporaryFolder ("parlune-recorder");
        // Every test writes its takes into this folder, so a folder that could not be made stops
        // the test here rather than in a later file check.
        ASSERT_TRUE (folder.isDirectory());
    }

    // Removes the folder with every take in it, so no file left by one test can be seen by the
    // next.
    void TearDown() override { folder.deleteRecursively(); }

    // Stereo blocks: left 0.5, right -0.25.
    static void feed (AudioRecorderProcessor& recorder, int blocks, int samples)
    {
        // One buffer serves every block.
        juce::AudioBuffer<float> block (2, samples);
        for (int b = 0; b < blocks; ++b)
        {
            // The buffer is refilled on each pass because processBlock receives it by non-const
            // reference and may change it, and each block must again carry 0.5 and -0.25.
            juce::FloatVectorOperations::fill (block.getWritePointer (0), 0.5f, samples);
            juce::FloatVectorOperations::fill (block.getWritePointer (1), -0.25f, samples);
            juce::MidiBuffer midi;
            recorder.processBlock (block, midi);
        }
    }

    // Checks the format and frame count read back, the RIFF/WAVE tags, and that the fed values
    // survived 16-bit storage.
    static void expectTake (const juce::File& file, double rate, juce::int64 samples)
    {
        const auto reader = testsupport::openWav (file);
        ASSERT_NE (reader, nullptr) << file.getFullPathName();
        EXPECT_EQ (reader->numChannels, 2u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_FALSE (reader->usesFloatingPointData);
        EXPECT_EQ (reader->sampleRate, rate);
        ASSERT_EQ (reader->lengthInSamples, samples);
        juce::MemoryBlock header;
        // The first 12 bytes are "RIFF", a 4-byte size and "WAVE", so the size at bytes 4 to 7 is
        // skipped.
        file.createInputStream()->readIntoMemoryBlock (header, 12);
        ASSERT_EQ (header.getSize(), 12u);
        const auto* bytes = static_cast<const char*> (header.getData());
        EXPECT_EQ (std::string (bytes, 4), "RIFF");
        EXPECT_EQ (std::string (bytes + 8, 4), "WAVE");

        // Left is checked at the last frame and right at the first, covering both channels and
        // both ends of the take. The tolerance is one 16-bit step. For example, 0.5 is stored as
        // 16384/32768.
        juce::AudioBuffer<float> read (2, static_cast<int> (samples));
        reader->read (&read, 0, static_cast<int> (samples), 0, true, true);
        EXPECT_NEAR (read.getSample (0, static_cast<int> (samples) - 1), 0.5f, 1.0f / 32768.0f);
        EXPECT_NEAR (read.getSample (1, 0), -0.25f, 1.0f / 32768.0f);
    }

    juce::File folder;
};
} // namespace

TEST_F (Recorder, WritesTwoChannelSixteenBitWavAtThePreparedRate)
{
    // Two rates show that the header's rate comes from prepareToPlay. The same name is reused, so
    // the second take replaces the first.
    for (const auto rate : { 48000.0, 44100.0 })
    {
        const auto file = folder.getChildFile ("take.wav");
        {
            AudioRecorderProcessor recorder;
            EXPECT_EQ (recorder.getName(), "AudioRecorder");
            EXPECT_TRUE (recorder.getParameters().isEmpty());
            recorder.prepareToPlay (rate, 480);
            ASSERT_TRUE (recorder.startRecording (file));
            EXPECT_TRUE (recorder.isRecording());
            feed (recorder, 10, 480);
            recorder.stopRecording();
            EXPECT_FALSE (recorder.isRecording());
        }
        // 10 blocks of 480 frames make 4800 frames.
        expectTake (file, rate, 4800);
    }
}

TEST_F (Recorder, StartWhileRecordingCompletesTheFirstFile)
{
    const auto first = folder.getChildFile ("first.wav");
    const auto second = folder.getChildFile ("second.wav");

    AudioRecorderProcessor recorder;
    recorder.prepareToPlay (48000.0, 256);
    ASSERT_TRUE (recorder.startRecording (first));
    feed (recorder, 4, 256);

    ASSERT_TRUE (recorder.startRecording (second));
    // The first file is read right after the second start returns, so that start must already have
    // finished it: 4 × 256 = 1024 frames.
    expectTake (first, 48000.0, 1024);

    feed (recorder, 2, 256);
    recorder.stopRecording();
    // Only the 2 blocks after the switch belong to the second take: 2 × 256 = 512 frames.
    expectTake (second, 48000.0, 512);
}

TEST_F (Recorder, DestroyingTheRecorderFinishesItsTake)
{
    const auto file = folder.getChildFile ("take.wav");
    {
        AudioRecorderProcessor recorder;
        recorder.prepareToPlay (48000.0, 128);
        ASSERT_TRUE (recorder.startRecording (file));
        feed (recorder, 3, 128);
    }
    // Nothing called stop, so the destructor alone must have completed these 3 × 128 = 384 frames.
    expectTake (file, 48000.0, 384);
}

// A take that holds no audio leaves no file, whichever way it ends; one frame is audio.
TEST_F (Recorder, ATakeEndedBeforeAnyAudioLeavesNoFile)
{
    enum class End
    {
        stop,
        startOfAnother,
        recorderDestroyed
    };
    struct Case
    {
        const char* what;
        int samples; // fed as one block; none when 0
        End end;
    };
    // The case of one frame is the smallest take that counts as audio, and expectTake then reads
    // frame 0 as both first and last.
    const Case cases[] = {
        { "stopped before any block", 0, End::stop },
        { "stopped after a block of one frame", 1, End::stop },
        { "stopped after one block", 256, End::stop },
        { "ended by the next take before any block", 0, End::startOfAnother },
        { "ended by the next take after one block", 256, End::startOfAnother },
        { "ended with the recorder before any block", 0, End::recorderDestroyed },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.getChildFile ("take.wav");
        const auto next = folder.getChildFile ("next.wav");
        {
            AudioRecorderProcessor recorder;
            recorder.prepareToPlay (48000.0, 256);
            ASSERT_TRUE (recorder.startRecording (file));
            if (c.samples > 0)
                feed (recorder, 1, c.samples);
            switch (c.end)
            {
                // stopRecording hands back the file of the take it ended, even when that take
                // leaves no file behind.
                case End::stop: EXPECT_EQ (recorder.stopRecording(), file); break;
                // next.wav is then ended in its turn by the recorder's destruction, with no audio
                // fed into it.
                case End::startOfAnother: ASSERT_TRUE (recorder.startRecording (next)); break;
                case End::recorderDestroyed: break;
            }
        }

        if (c.samples > 0)
            expectTake (file, 48000.0, c.samples);
        else
            EXPECT_FALSE (file.exists());
        // The folder is emptied between cases, so a file from one case cannot pass for the next
        // one's.
        folder.deleteRecursively();
        ASSERT_TRUE (folder.createDirectory());
    }
}

TEST_F (Recorder, StartFailsWithoutPreparationOrWritableFile)
{
    const auto existing = folder.getChildFile ("existing.wav");
    ASSERT_TRUE (existing.replaceWithText ("keep me"));

    AudioRecorderProcessor unprepared;
    // The start must fail before it touches the file: its old text is still there afterwards.
    EXPECT_FALSE (unprepared.startRecording (existing));
    EXPECT_EQ (existing.loadFileAsString(), "keep me") << "an unprepared start deletes nothing";

    AudioRecorderProcessor afterReset;
    afterReset.prepareToPlay (48000.0, 128);
    // After reset, a start is expected to fail as if the recorder had never been prepared, and to
    // create no file.
    afterReset.reset();
    EXPECT_FALSE (afterReset.startRecording (folder.getChildFile ("new.wav")));
    EXPECT_FALSE (folder.getChildFile ("new.wav").exists());

    AudioRecorderProcessor noFolder;
    noFolder.prepareToPlay (48000.0, 128);
    // The parent folder does not exist, so the file cannot be opened and no take begins.
    EXPECT_FALSE (noFolder.startRecording (folder.getChildFile ("missing").getChildFile ("take.wav")));
    EXPECT_FALSE (noFolder.isRecording());

    // Blocks and stops without a take do nothing.
    feed (noFolder, 2, 128);
    noFolder.stopRecording();
    EXPECT_FALSE (noFolder.isRecording());
}

TEST_F (Recorder, AStartReplacesAnExistingFile)
{
    const auto file = folder.getChildFile ("take.wav");
    // The old file is far larger than the coming take, yet afterwards it must read as a WAV of
    // exactly 128 frames.
    ASSERT_TRUE (file.replaceWithText (juce::String::repeatedString ("x", 100000)));

    AudioRecorderProcessor recorder;
    recorder.prepareToPlay (48000.0, 128);
    ASSERT_TRUE (recorder.startRecording (file));
    feed (recorder, 1, 128);
    recorder.stopRecording();
    expectTake (file, 48000.0, 128);
}

// Takes started and stopped on one thread while another feeds blocks: every
// file is a complete WAV holding whole blocks.
TEST_F (Recorder, TakesSwitchWhileAnotherThreadFeedsBlocks)
{
    AudioRecorderProcessor recorder;
    recorder.prepareToPlay (48000.0, 64);

    // Both threads read these values: running ends the feeding loop, and blocks counts the blocks
    // that have finished.
    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (
        [&]
        {
            while (running.load())
            {
                feed (recorder, 1, 64);
                ++blocks;
                std::this_thread::yield();
            }
        });

    // Each take lasts until a block began after its start, so that none is left without audio.
    std::vector<juce::File> takes;
    for (int i = 0; i < 8; ++i)
    {
        takes.push_back (folder.getChildFile ("take" + juce::String (i) + ".wav"));
        EXPECT_TRUE (recorder.startRecording (takes.back()));
        const auto started = blocks.load();
        // A block that was under way when started was read may have begun before the start and
        // ends at started + 1. The block that ends at started + 2 surely began after it.
        EXPECT_TRUE (testsupport::waitUntil (
            "a whole block into the take", [&] { return blocks.load() >= started + 2; }, testsupport::generousMs,
            [] { std::this_thread::yield(); }));
    }
    // Only the last take needs a stop, because each earlier one was ended by the next start.
    recorder.stopRecording();
    // The feeder stops after the last take has ended, so blocks may still arrive with no take, and
    // these must do nothing.
    running.store (false);
    audio.join();

    for (const auto& file : takes)
    {
        const auto reader = testsupport::openWav (file);
        ASSERT_NE (reader, nullptr) << file.getFileName();
        EXPECT_EQ (reader->numChannels, 2u);
        // A length that is a whole multiple of 64 shows that no block was split between two takes.
        EXPECT_EQ (reader->lengthInSamples % 64, 0) << file.getFileName();
    }
}

// A program killed during a take leaves its file as it is at that moment: the header must count
// all but the last moments of the audio on disk, and never more than is there.
TEST_F (Recorder, WhileATakeRunsItsHeaderKeepsUpWithItsAudioAndNeverPassesIt)
{
    const auto file = folder.getChildFile ("take.wav");
    AudioRecorderProcessor recorder;
    recorder.prepareToPlay (48000.0, 480);
    ASSERT_TRUE (recorder.startRecording (file));

    // Two seconds at about four times real time, the file looked at after every block.
    for (int b = 0; b < 200; ++b)
    {
        feed (recorder, 1, 480);
        // The claim compares the data size written in the header with the bytes that are actually
        // in the file.
        const auto claim = testsupport::readWavHeaderClaim (file);
        ASSERT_TRUE (claim.claimsNoMoreThanTheFileHolds()) << "after block " << b << ": " << claim;
        juce::Thread::sleep (2);
    }
    // Measured against the audio on disk: on a busy machine the FIFO may drop blocks.
    EXPECT_TRUE (testsupport::waitUntil (
        "the header to count all but the last half second of a second and more of audio on disk",
        [&file]
        {
            const auto claim = testsupport::readWavHeaderClaim (file);
            // 48000 frames × 2 channels × 2 bytes make 192000 bytes a second.
            const auto bytesPerSecond = 48000.0 * 4;
            // Audio on disk is counted from the start of the data chunk to the end of the file.
            const auto onDisk = (double) (claim.fileBytes - claim.dataStart);
            // For example, with 384000 bytes (2 s) on disk, the header must count at least 384000
            // − headerUpdateSeconds × 192000.
            return onDisk >= bytesPerSecond
                   && (double) claim.dataBytes >= onDisk - AudioRecorderProcessor::headerUpdateSeconds * bytesPerSecond;
        }));
    // The take is still running, so every check above saw a live file rather than a finished one.
    EXPECT_TRUE (recorder.isRecording());
}

TEST (RecordingFileName, DateOfOneReadingZeroPadded)
{
    struct Case
    {
        int year, month, day, hours, minutes;
        const char* name;
    };
    const Case cases[] = {
        { 2026, 12, 10, 9, 30, "Zephyne_20261210.wav" },
        { 2027, 1, 5, 0, 0, "Zephyne_20270105.wav" },
        { 2026, 12, 31, 23, 59, "Zephyne_20261231.wav" },
    };

    for (const auto& c : cases)
    {
        // juce::Time counts months from zero, hence month − 1. The final true means local time. 59
        // s 999 ms is the last moment of the minute, so even 23:59:59.999 on 31 December keeps
        // that day.
        const juce::Time when (c.year, c.month - 1, c.day, c.hours, c.minutes, 59, 999, true);
        EXPECT_EQ (AudioRecorderProcessor::createRecordingFileName (when), c.name);
    }
}

TEST_F (Recorder, TakesOnOneDayAreNumberedInBrackets)
{
    // Month 11 counted from zero is December, which gives 20261210.
    const juce::Time day (2026, 11, 10, 12, 0, 0, 0, true);
    const char* const expected[] = { "Zephyne_20261210.wav", "Zephyne_20261210(2).wav", "Zephyne_20261210(3).wav" };

    // Each chosen file is created before the next choice, so the next call finds the name taken.
    // The first name has no number, then come (2) and (3).
    for (const auto* name : expected)
    {
        const auto file = AudioRecorderProcessor::chooseRecordingFile (folder, day);
        EXPECT_EQ (file.getFileName(), name);
        EXPECT_EQ (file.getParentDirectory(), folder);
        ASSERT_TRUE (file.create());
    }
}
