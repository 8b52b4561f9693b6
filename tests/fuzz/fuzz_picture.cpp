// The picture decoder over arbitrary bytes, as a package's picture and as a built-in one asked for
// with alpha: refused or decoded, never a crash, and what it answers holds together.

#include "package/PictureRows.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
void decode (const uint8_t* data, size_t size, const orvik::PictureRows::Options& options)
{
    auto rows = orvik::PictureRows::open (data, size, options);
    if (rows == nullptr)
        return;

    const int width = rows->getWidth(), height = rows->getHeight(), channels = rows->getChannels();
    if (width <= 0 || height <= 0 || width > options.largestSide || height > options.largestSide
        || (channels != 3 && channels != 4) || (rows->hasAlpha() && channels != 4)
        || (options.alwaysAlpha && channels != 4) || rows->getRowBytes() != (size_t) width * (size_t) channels)
        std::abort();

    std::vector<unsigned char> row (rows->getRowBytes());
    int read = 0;
    while (rows->readRow (row.data()))
        ++read;
    // Never more rows than the picture has, and nothing more after the first refusal.
    if (read > height || rows->readRow (row.data()))
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    decode (data, size, {});

    orvik::PictureRows::Options builtIn;
    builtIn.checkSums = false;
    builtIn.alwaysAlpha = true;
    decode (data, size, builtIn);
    return 0;
}
