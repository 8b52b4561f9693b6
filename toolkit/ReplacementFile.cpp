/*
 * Creates the temporary file beside the destination under a random name, retrying on name clashes,
 * and holds its descriptor and path until commit() renames it over the destination. The destructor
 * closes a still-held descriptor and removes the temporary file unless a commit succeeded.
 */
#include "toolkit/ReplacementFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

namespace orvik
{
namespace
{
// "." + the destination's name, cut so the whole name stays within the file-name limit + suffix.
constexpr size_t suffixLength = 14; // ".XXXXXXXX.part"
constexpr size_t nameLimit = NAME_MAX;
} // namespace

ReplacementFile::ReplacementFile (const std::string& destinationPath)
    : destination (destinationPath)
{
    const size_t slash = destination.rfind ('/');
    const std::string folder = slash == std::string::npos ? std::string() : destination.substr (0, slash + 1);
    std::string name = slash == std::string::npos ? destination : destination.substr (slash + 1);
    if (name.empty())
    {
        error = EISDIR;
        return;
    }
    // The leading dot, the cut name and the 14-character suffix together stay within NAME_MAX:
    // with a limit of 255, a name is cut to 240 characters.
    name = "." + name.substr (0, nameLimit - 1 - suffixLength);

    std::random_device device;
    std::mt19937 generator (device());
    // Only a clash with an existing file (EEXIST) leads to another random name; any other error
    // ends the search at once, and 64 clashes in a row leave EEXIST as the error.
    for (int attempt = 0; attempt < 64; ++attempt)
    {
        char suffix[suffixLength + 1];
        std::snprintf (suffix, sizeof (suffix), ".%08x.part", unsigned (generator()));
        const std::string candidate = folder + name + suffix;
        const int fd = ::open (candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0)
        {
            temporary = candidate;
            descriptor = fd;
            return;
        }
        error = errno;
        if (error != EEXIST)
            return;
    }
}

ReplacementFile::~ReplacementFile()
{
    if (descriptor >= 0)
        ::close (descriptor);
    if (! committed && ! temporary.empty())
        ::unlink (temporary.c_str());
}

int ReplacementFile::releaseDescriptor()
{
    const int fd = descriptor;
    descriptor = -1;
    return fd;
}

bool ReplacementFile::commit()
{
    if (temporary.empty() || committed)
        return false;
    if (descriptor >= 0)
    {
        const int fd = descriptor;
        // The member is cleared before closing, so the destructor never closes the same descriptor
        // again.
        descriptor = -1;
        if (::close (fd) != 0)
        {
            error = errno;
            return false;
        }
    }
    committed = std::rename (temporary.c_str(), destination.c_str()) == 0;
    if (! committed)
        error = errno;
    return committed;
}
} // namespace orvik
