/*
 * Opens a voice-model package from a file path or from a memory block by turning either into a
 * Data source and handing it to Pupack_private, which does all scanning and parsing. The public
 * object only forwards to that private state.
 */
#include "package/Pupack.h"

#include "toolkit/FileData.h"
#include "toolkit/MemData.h"

#include <cstdlib>
#include <cstring>

namespace
{
std::unique_ptr<orvik::Data> openFile (const char* path)
{
    auto file = std::make_unique<orvik::FileData>();
    // A null path or a failed open gives a null source, which Pupack_private records as
    // pupackNoData.
    if (path == nullptr || file->open (path, orvik::FileData::readFlag) != 0)
        return nullptr;
    return file;
}

std::unique_ptr<orvik::Data> wrapBlock (const void* data, std::size_t length, bool copy)
{
    // A null or empty block still yields a source, so the constructor goes on to scan it instead
    // of reporting pupackNoData.
    if (data == nullptr || length == 0)
        return std::make_unique<orvik::MemData>();
    if (! copy)
        // Packages only read their source, so the borrowed block is never written.
        return std::make_unique<orvik::MemData> (const_cast<void*> (data), std::int64_t (length), false);

    void* copied = std::malloc (length);
    // A failed allocation gives a null source, so the package reports pupackNoData.
    if (copied == nullptr)
        return nullptr;
    std::memcpy (copied, data, length);
    return std::make_unique<orvik::MemData> (copied, std::int64_t (length), true);
}
} // namespace

// A null path is kept as an empty path, and saveCopyAs compares only a non-empty path against its
// destination.
Pupack::Pupack (const char* utf8Path)
    : impl (std::make_unique<Pupack_private> (openFile (utf8Path), utf8Path != nullptr ? utf8Path : ""))
{
}

Pupack::Pupack (const std::string& utf8Path)
    : Pupack (utf8Path.c_str())
{
}

Pupack::Pupack (const void* data, std::size_t length, bool copy)
    : impl (std::make_unique<Pupack_private> (wrapBlock (data, length, copy), std::string()))
{
}

Pupack::~Pupack() = default;

// Each part falls back to the "target" or "narrator" text when its identifier is missing or empty.
std::string Pupack::getIdentifier() const { return impl->getTargetIdentifier() + impl->getNarratorIdentifier(); }
