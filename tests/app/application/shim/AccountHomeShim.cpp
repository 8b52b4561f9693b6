// Preloaded into the program by the tests of an unusable HOME: the password database's entry of
// the running account, with the home folder PARLUNE_TEST_ACCOUNT_HOME names, or no entry at all
// when that is unset. The tests thus never touch the real account's home.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <pwd.h>
#include <unistd.h>

namespace
{
char name[] = "parlune-test";
char none[] = "";
char shell[] = "/bin/sh";
} // namespace

extern "C" int getpwuid_r (uid_t uid, passwd* entry, char* buffer, size_t size, passwd** result)
{
    *result = nullptr;
    const char* home = std::getenv ("PARLUNE_TEST_ACCOUNT_HOME");
    if (uid != ::getuid() || home == nullptr)
        return 0;

    const size_t length = std::strlen (home) + 1;
    if (length > size)
        return ERANGE;
    std::memcpy (buffer, home, length);

    *entry = passwd {};
    entry->pw_name = name;
    entry->pw_passwd = none;
    entry->pw_uid = uid;
    entry->pw_gid = ::getgid();
    entry->pw_gecos = none;
    entry->pw_dir = buffer;
    entry->pw_shell = shell;
    *result = entry;
    return 0;
}

extern "C" passwd* getpwuid (uid_t uid)
{
    static passwd entry;
    static char buffer[4096];
    passwd* result = nullptr;
    return getpwuid_r (uid, &entry, buffer, sizeof (buffer), &result) == 0 ? result : nullptr;
}
