#pragma once
// A JACK server of the test's own on the dummy backend (a real, paced device), and the small
// process helpers that start and stop it and the JACK command-line tools.
//
// JACK names a client's notification socket after the client alone, not after its server, so
// two processes opening clients of the same name (the program's "Parlune", the framework's
// "JuceJackDummy" scan client, a tool's) at the same moment disturb each other even on separate
// servers. Tests holding a server therefore take turns: within one ctest run through its resource
// lock, and between test processes through a lock file shared by every test process on the
// machine.

#include "services/PropertiesFileManager.h"

#include "tests/support/Pacing.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace testsupport
{
// Starts a program (searched on PATH) with the redirections the caller sets up, in the given
// environment or, when that is empty, the test's own; its process id, or -1.
inline pid_t spawnWith (const std::vector<std::string>& args,
                        const std::function<void (posix_spawn_file_actions_t&)>& redirect,
                        const std::vector<std::string>& environment = {})
{
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);

    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back (const_cast<char*> (entry.c_str()));
    envp.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    redirect (actions);
    pid_t pid = -1;
    const auto result = posix_spawnp (&pid, argv[0], &actions, nullptr, argv.data(),
                                      environment.empty() ? environ : envp.data());
    posix_spawn_file_actions_destroy (&actions);
    return result == 0 ? pid : -1;
}

// Starts a program with its output discarded; returns its process id, or -1.
inline pid_t spawn (const std::vector<std::string>& args)
{
    return spawnWith (args,
                      [] (posix_spawn_file_actions_t& actions)
                      {
                          posix_spawn_file_actions_addopen (&actions, 1, "/dev/null", O_WRONLY, 0);
                          posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
                      });
}

// Runs a program to its end; its exit code, or -1.
inline int run (const std::vector<std::string>& args)
{
    const auto pid = spawn (args);
    if (pid < 0)
        return -1;
    int status = 0;
    waitpid (pid, &status, 0);
    return WIFEXITED (status) ? WEXITSTATUS (status) : -1;
}

inline void stop (pid_t pid)
{
    if (pid <= 0)
        return;
    kill (pid, SIGTERM);
    int status = 0;
    waitpid (pid, &status, 0);
}

// The path of the lock file the JACK test turn is taken through, machine-wide.
inline constexpr const char* jackTurnLockFile = "/tmp/parlune-jack-tests.lock";

// Held from before the server starts until after it has stopped. ctest runs the tests that hold a
// server one at a time (the resource lock "machine_wide", tests/CMakeLists.txt), so waiting here
// means that another test process on this machine holds the turn: that is said on standard error
// when the wait begins, and after deadlineMs the turn is given up with a reason that says how long
// the test waited and which process held the turn.
class JackTestTurn
{
public:
    static constexpr int deadlineMs = 120000;

    JackTestTurn()
    {
        fd = ::open (jackTurnLockFile, O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
        {
            problem = std::string ("cannot open the JACK test turn's lock file ") + jackTurnLockFile;
            return;
        }

        const auto start = std::chrono::steady_clock::now();
        for (bool said = false;; said = true)
        {
            if (::flock (fd, LOCK_EX | LOCK_NB) == 0)
            {
                held = true;
                // Names the holder for those who wait; only a help to them.
                const auto pid = std::to_string (getpid());
                const bool named = ::ftruncate (fd, 0) == 0
                                   && ::pwrite (fd, pid.data(), pid.size(), 0) == (ssize_t) pid.size();
                (void) named;
                return;
            }

            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now()
                                                                                       - start)
                                    .count();
            if (! said)
                std::cerr << "waiting for the JACK test turn (" << jackTurnLockFile << "), held by process " << holder()
                          << std::endl;
            if (waited >= deadlineMs)
            {
                problem = "no JACK test turn after waiting " + std::to_string (waited / 1000) + " s: process "
                          + holder() + " held it (" + jackTurnLockFile + ")";
                return;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }
    }

    ~JackTestTurn()
    {
        if (fd >= 0)
            ::close (fd); // releases the lock
    }

    JackTestTurn (const JackTestTurn&) = delete;
    JackTestTurn& operator= (const JackTestTurn&) = delete;

    bool isHeld() const { return held; }
    // Why the turn is not held; empty while it is.
    const std::string& whyNotHeld() const { return problem; }

private:
    std::string holder() const
    {
        char text[32] = {};
        const auto count = ::pread (fd, text, sizeof (text) - 1, 0);
        return count > 0 ? std::string (text, (size_t) count) : std::string ("(unknown)");
    }

    int fd = -1;
    bool held = false;
    std::string problem;
};

// Named uniquely, so test processes running side by side each get their own server.
class JackDummyServer
{
public:
    static constexpr int startDeadlineSeconds = 60;
    static constexpr int clientTimeoutMs = 20000;

    JackDummyServer()
    {
        if (turn.isHeld())
            start();
        ::setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
    }
    ~JackDummyServer() { end(); }

    // Ends the server at once, as a crash would; the turn stays held.
    void kill()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGKILL);
            int status = 0;
            waitpid (pid, &status, 0);
        }
        pid = -1;
        running = false;
    }

    // Starts the killed server again under its name; true once it runs.
    bool restart()
    {
        kill();
        if (turn.isHeld())
            start();
        return running;
    }

    JackDummyServer (const JackDummyServer&) = delete;
    JackDummyServer& operator= (const JackDummyServer&) = delete;

    bool isRunning() const { return running; }

    // What stood in the way of the server; empty while it runs.
    std::string whyNotRunning() const
    {
        if (! turn.isHeld())
            return turn.whyNotHeld();
        if (! running)
            return "jackd with the dummy backend did not start within " + std::to_string (startDeadlineSeconds) + " s";
        return {};
    }

    const std::string name = "parlune-test-" + std::to_string (getpid()) + "-"
                             + juce::String::toHexString (juce::Random().nextInt()).toStdString();

private:
    // jackd ends in well under a second, but a client killed while connected keeps it waiting for
    // that client's timeout, twice (40 s): past a few seconds it is killed, and what it leaves in
    // JACK's folder under its unique name is removed.
    void end()
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        int status = 0;
        const auto start = std::chrono::steady_clock::now();
        while (waitpid (pid, &status, WNOHANG) == 0)
        {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds (3))
            {
                ::kill (pid, SIGKILL);
                waitpid (pid, &status, 0);
                break;
            }
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        pid = -1;
        if (DIR* folder = ::opendir ("/dev/shm"))
        {
            std::vector<std::string> left;
            while (const auto* entry = ::readdir (folder))
                if (std::string (entry->d_name).find ("_" + name + "_") != std::string::npos)
                    left.push_back (std::string ("/dev/shm/") + entry->d_name);
            ::closedir (folder);
            for (const auto& path : left)
                ::unlink (path.c_str());
        }
    }

    void start()
    {
        // A client that the loaded machine keeps from its turn for longer than JACK's half a second
        // would be dropped from the graph and fall silent: the server waits for it much longer.
        pid = spawn ({ "jackd", "--no-realtime", "-t", std::to_string (clientTimeoutMs), "-n", name, "-d", "dummy", "-r",
                       "48000", "-p", "256", "-C", "4", "-P", "2" });
        awaitRequestSocket();
        running = pid > 0
                  && run ({ "jack_wait", "-s", name, "-n", "wait-" + std::to_string (getpid()), "-w", "-t",
                            std::to_string (startDeadlineSeconds) })
                         == 0;
    }

    // jack_wait asks once a second, and its first try, made as the server starts, fails: waiting
    // first for the server's request socket (JACK's own folder, /dev/shm) makes its first try
    // find the server up, a second sooner for every test that holds one. Where the socket does
    // not show within a few seconds (a slow start, another layout), jack_wait alone decides.
    void awaitRequestSocket() const
    {
        if (pid <= 0)
            return;
        const auto socket = "/dev/shm/jack_" + name + "_" + std::to_string (getuid()) + "_0";
        const auto start = std::chrono::steady_clock::now();
        while (::access (socket.c_str(), F_OK) != 0 && ::kill (pid, 0) == 0
               && std::chrono::steady_clock::now() - start < std::chrono::seconds (5))
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }

    JackTestTurn turn;
    pid_t pid = -1;
    bool running = false;
};

// Points JACK clients at a server nobody runs while it lives, so no JACK device opens.
class NoJackServer
{
public:
    NoJackServer()
    {
        if (const char* value = std::getenv ("JACK_DEFAULT_SERVER"))
            previous = value;
        const auto name = "parlune-nobody-" + std::to_string (getpid()) + "-"
                          + juce::String::toHexString (juce::Random().nextInt()).toStdString();
        ::setenv ("JACK_DEFAULT_SERVER", name.c_str(), 1);
    }
    ~NoJackServer()
    {
        if (previous.has_value())
            ::setenv ("JACK_DEFAULT_SERVER", previous->c_str(), 1);
        else
            ::unsetenv ("JACK_DEFAULT_SERVER");
    }

private:
    std::optional<std::string> previous;
};

// What the port is connected to, as jack_lsp lists it, sorted.
inline juce::StringArray jackConnections (const std::string& server, const juce::String& port)
{
    juce::ChildProcess lsp;
    juce::StringArray result;
    if (! lsp.start (juce::StringArray { "jack_lsp", "-s", juce::String (server), "-c", port },
                     juce::ChildProcess::wantStdOut))
        return result;
    bool inPort = false;
    for (const auto& line : juce::StringArray::fromLines (lsp.readAllProcessOutput()))
    {
        if (! line.startsWithChar (' ') && ! line.startsWithChar ('\t'))
            inPort = line.trim() == port;
        else if (inPort && line.trim().isNotEmpty())
            result.add (line.trim());
    }
    result.sort (false);
    return result;
}

// The device and routing sections that open the dummy server's device: voice on input 1, a
// stereo background on inputs 3 and 4.
inline const char* jackDeviceSetupText()
{
    return R"(<DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" )"
           R"(audioInputDeviceName="system" audioDeviceRate="48000" audioDeviceBufferSize="256" )"
           R"(audioDeviceInChans="1111" audioDeviceOutChans="11"/>)";
}

inline const char* jackRoutingText()
{
    return R"(<ROUTINGSETUP Voice="0" BGMLeft="2" BGMRight="3" BGMInputAsStereo="1"/>)";
}

inline void storeJackDeviceSetup (ambrel::PropertiesFileManager& store)
{
    using ambrel::PropertiesFileManager;
    store.setSection (PropertiesFileManager::getSectionName (PropertiesFileManager::AudioDeviceSetup),
                      juce::parseXML (jackDeviceSetupText()));
    store.setSection (PropertiesFileManager::getSectionName (PropertiesFileManager::AudioRoutingSetup),
                      juce::parseXML (jackRoutingText()));
}
} // namespace testsupport
