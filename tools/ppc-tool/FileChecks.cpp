/*
 * Turns the toolkit's file-kind and same-file checks into the reasons ppc-tool prints. A path that
 * exists but is not a regular file is named by its kind. An output that is one of the inputs is
 * refused. A failed open reports the non-regular kind in preference to the system error text.
 */
#include "tools/ppc-tool/FileChecks.h"

#include "toolkit/FileData.h"

#include <cerrno>
#include <cstring>

std::string nonRegularReason (const char* path)
{
    if (const char* kind = orvik::nonRegularFileKind (path))
        return std::string ("it is ") + kind + ", not a regular file";
    return {};
}

std::string outputRefusal (const char* out, const std::vector<std::string>& inputs)
{
    if (const std::string reason = nonRegularReason (out); ! reason.empty())
        return reason + ": not replaced";
    for (const std::string& input : inputs)
        if (orvik::sameFile (out, input.c_str()))
            return "it is the same file as " + input + ": not replaced";
    return {};
}

std::string unopenedPackageReason (const char* path)
{
    const std::string reason = nonRegularReason (path);
    return reason.empty() ? "the file cannot be opened" : "the file cannot be opened: " + reason;
}

int openInputFile (const char* path, std::string& error)
{
    const int fd = orvik::openRegularFileForReading (path);
    if (fd < 0)
    {
        // errno is taken at once, before any other call can change it.
        const int openError = errno;
        const std::string reason = nonRegularReason (path);
        error = "cannot be read: " + (reason.empty() ? std::string (std::strerror (openError)) : reason);
    }
    return fd;
}
