#include "toolkit/FileData.h"

#include "toolkit/ErrorCode.h"

#include <sys/stat.h>
#include <sys/types.h>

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
    return suffix.size() <= text.size() && text.compare (text.size() - suffix.size(), suffix.size(), suffix) == 0;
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
    const int origin = whence == 0 ? SEEK_SET : whence == 1 ? SEEK_CUR : SEEK_END;
    return fseeko (file, off_t (offset), origin) == 0 ? errNone : errSeek;
}

std::int64_t FileData::read (void* destination, std::int64_t count)
{
    if (file == nullptr || count <= 0)
        return 0;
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

    path = newPath != nullptr ? newPath : "";
    flags = newFlags;

    const bool wantsWrite = (newFlags & (writeFlag | writeFlagAlt)) != 0;
    const bool wantsRead = (newFlags & readFlag) != 0;
    const char* mode = wantsWrite && wantsRead ? "r+b" : wantsWrite ? "wb" : "rb";

    file = openFileUtf8 (path.c_str(), mode);
    if (file == nullptr)
        return errOpenFile;

    // A folder opens for reading here but is no stream of bytes.
    struct stat status;
    if (fstat (fileno (file), &status) != 0 || S_ISDIR (status.st_mode))
    {
        std::fclose (file);
        file = nullptr;
        return errOpenFile;
    }
    openFlag = true;
    return errNone;
}
} // namespace orvik
