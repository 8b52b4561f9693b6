// Ctrl+R in the program in develop mode, as a user presses it: takes in the folder the settings
// name, with speech on the input, the keys pressed faster than takes usually last.
#include "tests/support/RunningApplication.h"
#include "tests/support/WavHeaderClaim.h"
#include "tests/support/WavReader.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <climits>
#include <iostream>
#include <string>
#include <vector>

using namespace testsupport;

namespace
{
// The takes in a folder as its file system saw them begin and end, in order: the program's key
// presses leave no other trace to wait on, and an empty take is gone by the time one looks.
class TakeWatch
{
public:
    struct Take
    {
        juce::String name;
        bool closed = false;
        bool removed = false;
    };

    explicit TakeWatch (const juce::File& folder)
        : fd (inotify_init1 (IN_NONBLOCK | IN_CLOEXEC))
    {
        if (fd >= 0)
            watching = inotify_add_watch (fd, folder.getFullPathName().toRawUTF8(),
                                          IN_CREATE | IN_CLOSE_WRITE | IN_DELETE)
                       >= 0;
    }

    ~TakeWatch()
    {
        if (fd >= 0)
            ::close (fd);
    }

    TakeWatch (const TakeWatch&) = delete;
    TakeWatch& operator= (const TakeWatch&) = delete;

    bool isWatching() const { return watching; }

    // Reads what happened since the last call.
    const std::vector<Take>& read()
    {
        alignas (inotify_event) char buffer[64 * (sizeof (inotify_event) + NAME_MAX + 1)];
        for (ssize_t length; (length = ::read (fd, buffer, sizeof (buffer))) > 0;)
            for (ssize_t at = 0; at < length;)
            {
                const auto* event = reinterpret_cast<const inotify_event*> (buffer + at);
                note (*event);
                at += (ssize_t) (sizeof (inotify_event) + event->len);
            }
        return takes;
    }

    int begun() { return (int) read().size(); }
    int ended()
    {
        int n = 0;
        for (const auto& take : read())
            n += take.closed ? 1 : 0;
        return n;
    }

private:
    // A name that comes back belongs to the latest take of that name.
    Take* latest (const juce::String& name)
    {
        for (auto take = takes.rbegin(); take != takes.rend(); ++take)
            if (take->name == name)
                return &*take;
        return nullptr;
    }

    void note (const inotify_event& event)
    {
        if (event.len == 0)
            return;
        const juce::String name (event.name);
        if ((event.mask & IN_CREATE) != 0)
            takes.push_back ({ name });
        else if (auto* take = latest (name))
        {
            if ((event.mask & IN_CLOSE_WRITE) != 0)
                take->closed = true;
            if ((event.mask & IN_DELETE) != 0)
                take->removed = true;
        }
    }

    int fd = -1;
    bool watching = false;
    std::vector<Take> takes;
};

bool pressCtrlR (unsigned long window, int times, int millisecondsApart)
{
    std::vector<std::string> arguments { "key", "--clearmodifiers", "--delay", std::to_string (millisecondsApart) };
    arguments.insert (arguments.end(), (size_t) times, "ctrl+r");
    return focus (window) && xdotool (arguments);
}
} // namespace

// Presses quicker than a block of audio on a busy machine: a take that got no audio leaves no
// file, and every take that got some keeps it.
TEST (RecordingKeys, QuickPressesLeaveNoTakeWithoutAudio)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    const auto folder = machine.home.folder.getChildFile ("takes");
    ASSERT_TRUE (folder.createDirectory());
    auto sections = jackDeviceSections();
    sections["AudioRecorderSetup"] = "<RECORDERSETUP Directory=\"" + folder.getFullPathName() + "\"/>";
    writeSettingsSections (machine.settings(), sections);
    TakeWatch watch (folder);
    ASSERT_TRUE (watch.isWatching());

    RunModeInstallation develop (RunMode::develop);
    ApplicationProcess parlune (develop.program);
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();
    SoundIntoTheProgram speech;
    ASSERT_TRUE (speech.connect()) << parlune.output();

    // Twenty presses, ten takes, then one more press: its take beginning shows that the twenty
    // are done with, and it runs on into the next round, whose first press ends it.
    std::vector<size_t> lastingTakes;
    int pressesBefore = 0;
    for (const int apart : { 30, 100 })
    {
        SCOPED_TRACE (std::to_string (apart) + " ms apart");
        const int presses = 20 + 1 + (pressesBefore > 0 ? 1 : 0);
        ASSERT_TRUE (pressCtrlR (window, presses, apart));
        pressesBefore += presses;
        ASSERT_TRUE (waitMovingPointer (machine.x, window, "every press's take begun",
                                        [&] { return watch.begun() == (pressesBefore + 1) / 2; }))
            << watch.begun() << " begun\n"
            << parlune.output();
        lastingTakes.push_back (watch.read().size() - 1);
    }
    ASSERT_TRUE (pressCtrlR (window, 1, 0));
    ASSERT_TRUE (waitMovingPointer (machine.x, window, "every take ended",
                                    [&] { return watch.ended() == (int) watch.read().size(); }))
        << parlune.output();

    const auto takes = watch.read();
    for (const auto index : lastingTakes)
        EXPECT_FALSE (takes[index].removed) << takes[index].name;
    int kept = 0;
    for (const auto& take : takes)
        kept += take.removed ? 0 : 1;
    const auto files = folder.findChildFiles (juce::File::findFiles, false);
    EXPECT_EQ (files.size(), kept);
    for (const auto& file : files)
    {
        const auto claim = readWavHeaderClaim (file);
        EXPECT_TRUE (claim.claimsNoMoreThanTheFileHolds()) << file.getFileName() << ": " << claim;
        const auto reader = openWav (file);
        ASSERT_NE (reader, nullptr) << file.getFileName();
        EXPECT_GT (reader->lengthInSamples, 0) << file.getFileName() << " holds no audio";
    }
    std::cout << kept << " of " << takes.size() << " takes held audio" << std::endl;

    parlune.signal (SIGTERM);
    EXPECT_EQ (parlune.waitForExit(), 0) << parlune.output();
}
