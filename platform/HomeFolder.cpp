/*
 * Settles HOME before anything reads it: an absolute HOME is kept, and anything else is replaced
 * by the account's home from the password database, written back into the environment.
 */
#include "platform/HomeFolder.h"

#include <cstdlib>
#include <vector>

#include <pwd.h>
#include <unistd.h>

namespace platform
{

namespace
{
bool isAbsolute (const char* path) { return path != nullptr && path[0] == '/'; }

juce::String accountHome()
{
    // A fixed buffer; an entry that needs more makes getpwuid_r fail, and then there is no
    // fallback.
    std::vector<char> buffer (16384);
    passwd entry {};
    passwd* found = nullptr;

    if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return {};

    // A relative or missing home in the database counts as none.
    return isAbsolute (found->pw_dir) ? juce::String::fromUTF8 (found->pw_dir) : juce::String();
}
} // namespace

bool settleHomeFolder (juce::String& problem)
{
    const char* home = std::getenv ("HOME");

    if (isAbsolute (home))
        return true;

    const auto fallback = accountHome();

    if (fallback.isEmpty())
    {
        problem = home == nullptr ? "HOME is not set"
                                  : "HOME is \"" + juce::String::fromUTF8 (home) + "\", no absolute path";
        problem += ", and the account has no home folder of its own";
        return false;
    }

    ::setenv ("HOME", fallback.toRawUTF8(), 1);
    return true;
}

} // namespace platform
