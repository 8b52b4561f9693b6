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

    // Opening a second file closes the first one.
    virtual int open (const char* path, int flags);

    const std::string& getPath() const { return path; }
    int getFlags() const { return flags; }

private:
    std::FILE* file = nullptr;
    std::string path;
    int flags = 0;
};
} // namespace orvik
