#pragma once
// A byte stream over a file opened by a UTF-8 path.

#include "toolkit/Data.h"

#include <cstdio>
#include <string>

namespace orvik
{
// Opens a file by UTF-8 path with a C mode text; null when it cannot be opened.
std::FILE* openFileUtf8 (const char* path, const char* mode);

// True when the text ends with the suffix; an empty suffix always matches.
bool endsWith (const std::string& text, const std::string& suffix);

// Opens a regular file for reading and answers its descriptor, or -1. The open does not block
// (a FIFO or a device would wait there for ever) and the check is made on the opened file, so a
// path swapped after a look at it cannot slip through.
int openRegularFileForReading (const char* path);

// What the path names when it exists but is no regular file ("a folder", "a FIFO", ...), for
// messages; null for a regular file or a path that cannot be examined. Links are followed.
const char* nonRegularFileKind (const char* path);

// True when both paths name the same file (device and inode, links followed).
bool sameFile (const char* a, const char* b);

// Moves whatever the path names (a link itself, not its target; a FIFO or a device without
// opening it) to a new name in the same file system, never replacing anything that already has
// that name. 0, or the errno: EEXIST when the name is taken.
int renameWithoutReplacing (const char* from, const char* to);

class FileData : public Data
{
public:
    enum OpenFlags
    {
        writeFlag = 1,
        readFlag = 2,
        writeFlagAlt = 16,
    };

    FileData();
    ~FileData() override;

    int seek (std::int64_t offset, int whence) override;
    std::int64_t read (void* destination, std::int64_t count) override;
    std::int64_t write (const void* source, std::int64_t count) override;
    std::int64_t tell() override;
    int flush() override;
    int close() override;

    // Opening a second file closes the first one. Reading opens only regular files.
    virtual int open (const char* path, int flags);

    // Takes over an open descriptor (the stream closes it) under the given path and flags.
    int adopt (int descriptor, const char* path, int flags);

    const std::string& getPath() const { return path; }
    int getFlags() const { return flags; }

private:
    std::FILE* file = nullptr;
    std::string path;
    int flags = 0;
};
} // namespace orvik
