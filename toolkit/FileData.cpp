/*
 * Gives file access through paths taken as UTF-8 bytes, and a FileData stream over a C stdio FILE.
 * Opening for reading goes through openRegular, which opens without blocking, checks the opened
 * descriptor for a regular file and clears O_NONBLOCK again before adopt wraps the descriptor with
 * fdopen. A write-only open uses fopen directly. The helpers answer null, -1, false or an errno
 * instead of throwing.
 */
#include "toolkit/FileData.h"

#include "toolkit/ErrorCode.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace orvik
{
std::FILE* openFileUtf8 (const char* path, const char* mode)
{
    // POSIX paths are byte strings: UTF-8 passes through unchanged.
    if (path == nullptr || mode == nullptr || *path == '\0')
        return nullptr;
    return std::fopen (path, mode);
}

bool endsWith (const std::string& text, const std::string& suffix)
{
    // The size check comes first so the subtraction cannot wrap; for "a.wav" and ".wav" the
    // comparison starts at offset 1.
    return suffix.size() <= text.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

namespace
{
// The descriptor of a regular file opened with the access mode, or -1.
int openRegular (const char* path, int access)
{
    if (path == nullptr || *path == '\0')
        return -1;
    // O_NONBLOCK keeps a FIFO without a writer from hanging the open, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of child programs.
    const int fd = ::open (path, access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat status;
    // The test runs on the descriptor itself, not the path, so it judges the very file that was
    // opened.
    if (fstat (fd, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (fd);
        return -1;
    }
    // Regular files never block; the flag goes so the stream behaves as usual.
    const int fileFlags = fcntl (fd, F_GETFL);
    if (fileFlags == -1 || fcntl (fd, F_SETFL, fileFlags & ~O_NONBLOCK) == -1)
    {
        ::close (fd);
        return -1;
    }
    return fd;
}
} // namespace

int openRegularFileForReading (const char* path) { return openRegular (path, O_RDONLY); }

const char* nonRegularFileKind (const char* path)
{
    struct stat status;
    if (path == nullptr || ::stat (path, &status) != 0)
        return nullptr;
    switch (status.st_mode & S_IFMT)
    {
        case S_IFREG: return nullptr;
        case S_IFDIR: return "a folder";
        case S_IFIFO: return "a FIFO";
        case S_IFCHR: return "a character device";
        case S_IFBLK: return "a block device";
        case S_IFSOCK: return "a socket";
        default: return "not a regular file";
    }
}

bool sameFile (const char* a, const char* b)
{
    struct stat sa, sb;
    if (a == nullptr || b == nullptr || ::stat (a, &sa) != 0 || ::stat (b, &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

int renameWithoutReplacing (const char* from, const char* to)
{
    if (from == nullptr || to == nullptr || *from == '\0' || *to == '\0')
        return EINVAL;
    if (::renameat2 (AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0)
        return 0;
    // EINVAL and ENOSYS are taken as the file system or kernel lacking the flag; any other error,
    // EEXIST included, is answered as it is.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;

    // File systems without the no-replace rename: a second name fails when one is there.
    if (::link (from, to) != 0)
        return errno;
    if (::unlink (from) != 0)
    {
        const int error = errno;
        ::unlink (to);
        return error;
    }
    return 0;
}

FileData::FileData() = default;

FileData::~FileData()
{
    if (file != nullptr)
        std::fclose (file);
}

int FileData::seek (std::int64_t offset, int whence)
{
    if (file == nullptr)
        return errSeek;
    // 0, 1 and 2 map to SEEK_SET, SEEK_CUR and SEEK_END; any other value is treated as SEEK_END.
    const int origin = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    return fseeko (file, off_t (offset), origin) == 0 ? errNone : errSeek;
}

std::int64_t FileData::read (void* destination, std::int64_t count)
{
    if (file == nullptr || count <= 0)
        return 0;
    // fread may deliver fewer bytes at end of file or on an error; the count does not tell the two
    // apart.
    return std::int64_t (std::fread (destination, 1, size_t (count), file));
}

std::int64_t FileData::write (const void* source, std::int64_t count)
{
    if (file == nullptr || count <= 0)
        return 0;
    return std::int64_t (std::fwrite (source, 1, size_t (count), file));
}

std::int64_t FileData::tell()
{
    if (file == nullptr)
        return -1;
    return std::int64_t (ftello (file));
}

int FileData::flush()
{
    if (file == nullptr)
        return errNotOpen;
    return std::fflush (file) == 0 ? errNone : errFlush;
}

int FileData::close()
{
    // openFlag is cleared even without a file, so calling close twice does no harm.
    openFlag = false;
    if (file == nullptr)
        return errNone;
    const int result = std::fclose (file);
    file = nullptr;
    return result == 0 ? errNone : errCloseFile;
}

int FileData::open (const char* newPath, int newFlags)
{
    if (file != nullptr)
        close();

    // Path and flags are recorded before the open, so they remain even when it fails.
    path = newPath != nullptr ? newPath : "";
    flags = newFlags;

    const bool wantsWrite = (newFlags & (writeFlag | writeFlagAlt)) != 0;
    const bool wantsRead = (newFlags & readFlag) != 0;
    if (wantsWrite && ! wantsRead)
    {
        // Opening a folder for writing fails here already.
        file = openFileUtf8 (path.c_str(), "wb");
        if (file == nullptr)
            return errOpenFile;
        openFlag = true;
        return errNone;
    }

    // With read access, a write request opens O_RDWR, which does not truncate, unlike the "wb"
    // open above.
    const int fd = openRegular (path.c_str(), wantsWrite ? O_RDWR : O_RDONLY);
    if (fd < 0)
        return errOpenFile;
    return adopt (fd, path.c_str(), newFlags);
}

int FileData::adopt (int descriptor, const char* newPath, int newFlags)
{
    if (file != nullptr)
        close();

    path = newPath != nullptr ? newPath : "";
    flags = newFlags;
    if (descriptor < 0)
        return errOpenFile;

    const bool wantsWrite = (newFlags & (writeFlag | writeFlagAlt)) != 0;
    const bool wantsRead = (newFlags & readFlag) != 0;
    // The mode follows the access flags; fdopen does not truncate, even with "wb".
    file = fdopen (descriptor, wantsWrite && wantsRead ? "r+b" : wantsWrite ? "wb" : "rb");
    if (file == nullptr)
    {
        ::close (descriptor);
        return errOpenFile;
    }
    openFlag = true;
    return errNone;
}
} // namespace orvik
