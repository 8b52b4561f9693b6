/*
 * Checks a web address and hands it to xdg-open as a plain argument list, with no shell in
 * between. isAllowedWebAddress accepts only an absolute http or https address with a host and an
 * optional numeric port, free of control, space and quoting characters, and openWebPage runs that
 * check before calling its launcher. spawnDetached starts the program with standard input from
 * /dev/null and a clean signal state, and records each child's pid in a mutex-guarded list that
 * the next spawn reaps without waiting.
 */
#include "platform/WebBrowser.h"

#include <mutex>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform
{

namespace
{
bool isRefusedCharacter (juce::juce_wchar c)
{
    // Controls (C0, DEL, C1) and every Unicode space, independent of the C locale.
    if (c <= 0x20 || (c >= 0x7f && c <= 0xa0))
        return true;

    // The other Unicode space separators: ogham space, en quad through hair space, line and
    // paragraph separators, narrow no-break, medium mathematical and ideographic space.
    if (c == 0x1680 || (c >= 0x2000 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x202f || c == 0x205f
        || c == 0x3000)
        return true;

    // Quoting, escaping and substitution characters for a shell.
    switch (c)
    {
        case '"':
        case '\'':
        case '\\':
        case '$':
        case '`': return true;
        default: return false;
    }
}
}

bool isAllowedWebAddress (const juce::String& address)
{
    if (address.isEmpty() || address.length() > maximumWebAddressLength)
        return false;

    for (auto c : address)
        if (isRefusedCharacter (c))
            return false;

    juce::String rest;

    if (address.startsWithIgnoreCase ("https://"))
        rest = address.substring (8);
    else if (address.startsWithIgnoreCase ("http://"))
        rest = address.substring (7);
    else
        return false;

    auto authority = rest.substring (0, rest.indexOfAnyOf ("/?#") < 0 ? rest.length() : rest.indexOfAnyOf ("/?#"));
    // Drops any user part up to the last '@'; when there is no '@', the whole authority stays.
    auto hostAndPort = authority.fromLastOccurrenceOf ("@", false, false);

    juce::String host;

    if (hostAndPort.startsWithChar ('['))
    {
        auto close = hostAndPort.indexOfChar (']');
        // Refuses a missing ']' (index -1) and an empty "[]" (index 1).
        if (close < 2)
            return false;

        host = hostAndPort.substring (1, close);
        auto afterHost = hostAndPort.substring (close + 1);

        // Only a port may follow the bracketed host, so "[::1]x" is refused.
        if (afterHost.isNotEmpty() && ! afterHost.startsWithChar (':'))
            return false;

        hostAndPort = afterHost;
    }
    else
    {
        // Without brackets the host ends at the first ':'. The rest keeps its colon and is empty
        // when there is no colon, which skips the port check.
        host = hostAndPort.upToFirstOccurrenceOf (":", false, false);
        hostAndPort = hostAndPort.fromFirstOccurrenceOf (":", true, false);
    }

    if (host.isEmpty())
        return false;

    if (hostAndPort.startsWithChar (':'))
    {
        auto port = hostAndPort.substring (1);
        // Digits only and at most five of them, so "99999" passes and "123456" is refused.
        if (! port.containsOnly ("0123456789") || port.length() > 5)
            return false;
    }

    return true;
}

// The real launcher; tests use the other constructor to capture the argument list instead.
LinuxWebBrowser::LinuxWebBrowser()
    : LinuxWebBrowser (spawnDetached)
{
}

LinuxWebBrowser::LinuxWebBrowser (Launcher launcher)
    : launch (std::move (launcher))
{
}

bool LinuxWebBrowser::openWebPage (const juce::String& address)
{
    if (! isAllowedWebAddress (address))
        return false;

    // The address is its own argument, never joined into a command line.
    return launch ({ "xdg-open", address });
}

namespace
{
// Children still to be reaped; collected on the next spawn so no extra thread is needed.
std::mutex childrenLock;
std::vector<pid_t> children;

void reapFinishedChildren()
{
    std::erase_if (children,
                   [] (pid_t pid)
                   {
                       int status = 0;
                       // With WNOHANG, waitpid returns 0 while the child still runs, so its pid
                       // stays. It returns the pid once the child is reaped, or -1 on error, and
                       // both cases remove it.
                       return waitpid (pid, &status, WNOHANG) != 0;
                   });
}
}

bool spawnDetached (const juce::StringArray& arguments)
{
    if (arguments.isEmpty() || arguments[0].isEmpty())
        return false;

    // argv points into these copies, so they must live until posix_spawnp returns.
    std::vector<std::string> storage;
    for (auto& argument : arguments)
        storage.push_back (argument.toStdString());

    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    // exec-style argument lists end with a null pointer.
    argv.push_back (nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    // The child gets no access to this program's terminal input.
    posix_spawn_file_actions_addopen (&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // The browser must not inherit a blocked signal mask or our signal dispositions.
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t emptyMask, defaults;
    sigemptyset (&emptyMask);
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGTERM);
    sigaddset (&defaults, SIGINT);
    sigaddset (&defaults, SIGPIPE);
    posix_spawnattr_setsigmask (&attributes, &emptyMask);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    // posix_spawn applies the mask and the defaults above only when these flags are set.
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    // Held across the reap and the spawn, so threads never change the pid list at the same time.
    std::lock_guard<std::mutex> guard (childrenLock);
    reapFinishedChildren();

    pid_t pid = 0;
    auto result = posix_spawnp (&pid, argv[0], &actions, &attributes, argv.data(), environ);

    posix_spawnattr_destroy (&attributes);
    posix_spawn_file_actions_destroy (&actions);

    // A failed spawn leaves no child to reap, so no pid is recorded.
    if (result != 0)
        return false;

    children.push_back (pid);
    return true;
}

WebBrowser& systemWebBrowser()
{
    // Created on the first call and kept until the program exits.
    static LinuxWebBrowser browser;
    return browser;
}

} // namespace platform
