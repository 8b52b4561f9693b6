#pragma once
// The program build/app/Parlune started as a child process of a test, with the environment the
// test has set up (HOME, DISPLAY, JACK_DEFAULT_SERVER, the update address, the locale), its
// output kept in a file; and what it leaves behind: the settings file and its sections.

#include "services/AppEnvironment.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/ScopedHome.h"

#include <juce_data_structures/juce_data_structures.h>

#include <csignal>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport
{

inline juce::File applicationExecutable() { return juce::File (PARLUNE_BINARY_DIR).getChildFile ("app/Parlune"); }

// The program as it is installed for a run mode: a folder holding the executable and the run
// mode's marker file, which the program looks for beside itself. The framework resolves a
// symbolic link to the executable, so the folder holds a hard link (in the build tree, on the
// executable's file system), or a copy where no link can be made.
class RunModeInstallation
{
public:
    explicit RunModeInstallation (RunMode mode, juce::File executable = applicationExecutable())
    {
        folder = juce::File (PARLUNE_BINARY_DIR)
                     .getChildFile ("tests/run-modes")
                     .getChildFile (juce::String (getpid()) + "-" + juce::Uuid().toString());
        folder.createDirectory();
        program = folder.getChildFile ("Parlune");
        if (::link (executable.getFullPathName().toRawUTF8(), program.getFullPathName().toRawUTF8()) != 0)
        {
            executable.copyFileTo (program);
            program.setExecutePermission (true);
        }
        if (mode == RunMode::client)
            folder.getChildFile ("Mclient._st").create();
        if (mode == RunMode::develop)
            folder.getChildFile ("Mdev._st").create();
    }

    ~RunModeInstallation() { folder.deleteRecursively(); }

    RunModeInstallation (const RunModeInstallation&) = delete;
    RunModeInstallation& operator= (const RunModeInstallation&) = delete;

    juce::File folder, program;
};

class ApplicationProcess
{
public:
    explicit ApplicationProcess (juce::File executable = applicationExecutable())
    {
        logFile = temporaryFolder ("parlune-app-log").getChildFile ("output.txt");
        const auto path = executable.getFullPathName().toStdString();
        const auto log = logFile.getFullPathName().toStdString();

        pid = spawnWith (
            { path },
            [&log] (posix_spawn_file_actions_t& actions)
            {
                posix_spawn_file_actions_addopen (&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                posix_spawn_file_actions_adddup2 (&actions, 1, 2);
            },
            programEnvironment());
    }

    // A program still running at the end of a test is killed, so none is left behind.
    ~ApplicationProcess()
    {
        if (! exitCode.has_value() && pid > 0)
        {
            ::kill (pid, SIGKILL);
            int status = 0;
            ::waitpid (pid, &status, 0);
        }
        logFile.getParentDirectory().deleteRecursively();
    }

    ApplicationProcess (const ApplicationProcess&) = delete;
    ApplicationProcess& operator= (const ApplicationProcess&) = delete;

    bool isRunning()
    {
        poll();
        return pid > 0 && ! exitCode.has_value();
    }

    void signal (int number) const
    {
        if (pid > 0)
            ::kill (pid, number);
    }

    // The exit code (128 + the signal for a program a signal ended); empty while it runs.
    std::optional<int> waitForExit (int milliseconds = generousMs)
    {
        for (int waited = 0; isRunning() && waited < milliseconds; waited += 10)
            juce::Thread::sleep (10);
        return exitCode;
    }

    juce::String output() const { return logFile.loadFileAsString(); }
    pid_t getPid() const { return pid; }

private:
    // The test's own environment; for a sanitized program with the X libraries preloaded (see
    // tests/app/application/CMakeLists.txt).
    static std::vector<std::string> programEnvironment()
    {
        std::vector<std::string> entries;
        for (char** entry = environ; *entry != nullptr; ++entry)
            if (std::string (*entry).rfind ("LD_PRELOAD=", 0) != 0)
                entries.emplace_back (*entry);
#ifdef PARLUNE_SANITIZER_RUNTIME
        entries.emplace_back ("LD_PRELOAD=" PARLUNE_SANITIZER_RUNTIME " libX11.so.6 libXext.so.6 libXrandr.so.2 "
                              "libXinerama.so.1 libXcursor.so.1 libXrender.so.1 libXcomposite.so.1");
#endif
        return entries;
    }

    void poll()
    {
        int status = 0;
        if (pid > 0 && ! exitCode.has_value() && ::waitpid (pid, &status, WNOHANG) == pid)
            exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
    }

    pid_t pid = -1;
    std::optional<int> exitCode;
    juce::File logFile;
};

// The sections of a settings file as the program left them, by name; a section the file holds
// empty is absent.
inline std::map<juce::String, std::unique_ptr<juce::XmlElement>> readSettingsSections (const juce::File& file)
{
    std::map<juce::String, std::unique_ptr<juce::XmlElement>> sections;
    auto options = ambrel::PropertiesFileManager::getSettingsFileOptions();
    options.doNotSave = true;
    juce::PropertiesFile settings (file, options);
    const auto& all = settings.getAllProperties();
    for (int i = 0; i < all.size(); ++i)
        if (auto element = juce::parseXML (all.getAllValues()[i]))
            sections[all.getAllKeys()[i]] = std::move (element);
    return sections;
}

// Writes a settings file as the program would, holding just these sections.
inline void writeSettingsSections (const juce::File& file, const std::map<juce::String, juce::String>& sections)
{
    file.getParentDirectory().createDirectory();
    juce::PropertiesFile settings (file, ambrel::PropertiesFileManager::getSettingsFileOptions());
    for (const auto& [name, text] : sections)
        settings.setValue (name, text);
    settings.save();
}

// Sets an environment variable for the scope; unset or the old value afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* name, const juce::String& value)
        : variable (name)
    {
        if (const char* previous = std::getenv (name))
            oldValue = previous;
        ::setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        if (oldValue.has_value())
            ::setenv (variable.c_str(), oldValue->c_str(), 1);
        else
            ::unsetenv (variable.c_str());
    }

    ScopedEnvironment (const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator= (const ScopedEnvironment&) = delete;

private:
    std::string variable;
    std::optional<std::string> oldValue;
};

// Runs xdotool with the arguments; true when it succeeded.
inline bool xdotool (std::vector<std::string> arguments)
{
    arguments.insert (arguments.begin(), "xdotool");
    return run (arguments) == 0;
}

} // namespace testsupport
