// The picture decoder against a reference decoder (ImageMagick's convert) on pictures of every
// stored form a package may bring, and on broken pictures, which it must refuse without harm.
#include "package/PictureRows.h"

#include "tests/support/HostilePictures.h"
#include "tests/support/TestPictures.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>

using namespace testsupport;
using orvik::PictureRows;

namespace
{
struct Decoded
{
    bool complete = false; // opened and every row read
    int width = 0, height = 0, channels = 0;
    bool alpha = false;
    std::vector<uint8_t> pixels;
};

Decoded decodeAll (const std::string& bytes, const PictureRows::Options& options)
{
    Decoded out;
    // A block of exactly the picture's size, so that a read past its end is seen by the sanitizers.
    std::vector<unsigned char> exact (bytes.begin(), bytes.end());
    auto rows = PictureRows::open (exact.data(), exact.size(), options);
    if (rows == nullptr)
        return out;

    out.width = rows->getWidth();
    out.height = rows->getHeight();
    out.channels = rows->getChannels();
    out.alpha = rows->hasAlpha();
    out.pixels.resize (rows->getRowBytes() * (size_t) out.height);
    for (int y = 0; y < out.height; ++y)
        if (! rows->readRow (out.pixels.data() + rows->getRowBytes() * (size_t) y))
            return out;

    // All rows read: there is no more.
    std::vector<unsigned char> extra (rows->getRowBytes());
    out.complete = ! rows->readRow (extra.data());
    return out;
}

// The first position where the decoded pixels differ from the reference by more than the
// tolerance, as text; empty when none does. Three channels are compared with an opaque reference.
std::string firstDifference (const Decoded& decoded, const std::vector<uint8_t>& reference, int tolerance)
{
    const size_t count = (size_t) decoded.width * (size_t) decoded.height;
    if (reference.size() != count * 4)
        return "the reference has " + std::to_string (reference.size()) + " bytes for " + std::to_string (count) + " pixels";
    for (size_t i = 0; i < count; ++i)
        for (int c = 0; c < 4; ++c)
        {
            const int expected = reference[i * 4 + (size_t) c];
            const int got = c < decoded.channels ? decoded.pixels[i * (size_t) decoded.channels + (size_t) c] : 255;
            if (std::abs (got - expected) > tolerance)
                return "pixel " + std::to_string (i % (size_t) decoded.width) + ", "
                       + std::to_string (i / (size_t) decoded.width) + " channel " + std::to_string (c) + ": "
                       + std::to_string (got) + " where the reference has " + std::to_string (expected);
        }
    return {};
}

// What a PNG header says of the stored form: bit depth, colour type, interlace.
std::string pngForm (const std::string& png)
{
    if (png.size() < 29)
        return "no PNG";
    return std::to_string ((int) (unsigned char) png[24]) + "-bit type " + std::to_string ((int) (unsigned char) png[25])
           + (png[28] != 0 ? " interlaced" : "") + (png.find ("tRNS") != std::string::npos ? " tRNS" : "");
}

// A JPEG's frame kind (SOF0 baseline, SOF2 progressive) and its number of components.
std::string jpegForm (const std::string& jpeg)
{
    for (unsigned char marker : { 0xc0, 0xc1, 0xc2 })
        if (const auto at = jpegMarker (jpeg, marker); at != std::string::npos && at + 9 < jpeg.size())
            return "SOF" + std::to_string (marker - 0xc0) + " " + std::to_string ((int) (unsigned char) jpeg[at + 9])
                   + " components";
    return "no JPEG frame";
}

const PictureRows::Options packageOptions {};

void resetPeakResidentMemory() { std::ofstream ("/proc/self/clear_refs") << "5"; }
} // namespace

// Every stored form decodes to the pixels the reference decoder sees, as 8-bit RGB(A) rows; a
// decoder that refused everything, or got one form wrong, fails here.
TEST (PictureRows, DecodesEveryStoredFormAsTheReferenceDoes)
{
    const struct
    {
        const char* what;
        Alpha alpha;
        int depth;
        std::vector<std::string> convertOptions;
        std::string form; // what the file must be, so that the case tries what it says
        bool transparent;
        int tolerance;
    } cases[] = {
        { "RGB", Alpha::opaque, 8, { "PNG24:out.png" }, "8-bit type 2", false, 0 },
        { "RGBA interlaced", Alpha::ramp, 8, { "-interlace", "PNG", "PNG32:out.png" }, "8-bit type 6 interlaced", true, 0 },
        // The reference and libpng round 16 bits to 8 by formulas that may differ by one.
        { "RGBA, 16 bits", Alpha::ramp, 16, { "PNG64:out.png" }, "16-bit type 6", true, 1 },
        { "palette with transparent entries", Alpha::holes, 8, { "PNG8:out.png" }, "8-bit type 3 tRNS", true, 0 },
        { "palette of 4 bits, interlaced", Alpha::opaque, 8,
          { "-colors", "12", "-interlace", "PNG", "-define", "png:color-type=3", "out.png" }, "4-bit type 3 interlaced",
          false, 0 },
        { "RGB with a transparent colour", Alpha::holes, 8, { "-define", "png:color-type=2", "out.png" },
          "8-bit type 2 tRNS", true, 0 },
        { "grey with alpha", Alpha::ramp, 8, { "-colorspace", "gray", "-define", "png:color-type=4", "out.png" },
          "8-bit type 4", true, 0 },
        { "grey, 16 bits with alpha, interlaced", Alpha::ramp, 16,
          { "-colorspace", "gray", "-interlace", "PNG", "-define", "png:color-type=4", "-define", "png:bit-depth=16",
            "out.png" },
          "16-bit type 4 interlaced", true, 1 },
        { "grey, 2 bits with a transparent grey", Alpha::holes, 8,
          { "-colorspace", "gray", "-define", "png:color-type=0", "-define", "png:bit-depth=2", "out.png" },
          "2-bit type 0 tRNS", true, 0 },
        { "JPEG baseline", Alpha::opaque, 8, { "-quality", "85", "out.jpg" }, "SOF0 3 components", false, 0 },
        { "JPEG progressive", Alpha::opaque, 8, { "-interlace", "JPEG", "out.jpg" }, "SOF2 3 components", false, 0 },
        { "JPEG grey", Alpha::opaque, 8, { "-colorspace", "gray", "out.jpg" }, "SOF0 1 components", false, 0 },
        { "JPEG CMYK", Alpha::opaque, 8, { "-colorspace", "CMYK", "out.jpg" }, "SOF0 4 components", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Odd sizes: partial JPEG blocks and interlace passes at the edges.
        const auto picture = convertPicture (patternPixels (37, 23, c.alpha), c.convertOptions, c.depth);
        ASSERT_FALSE (picture.empty()) << "convert did not make the picture";
        const bool isPng = picture[0] == '\x89';
        ASSERT_EQ (isPng ? pngForm (picture) : jpegForm (picture), c.form);
        const auto reference = referencePixels (picture);
        ASSERT_FALSE (reference.empty()) << "convert did not decode the picture";

        // As a package's picture, and as a built-in one asked for with alpha (as masks are).
        PictureRows::Options builtIn;
        builtIn.checkSums = false;
        builtIn.alwaysAlpha = true;
        for (const auto& options : { packageOptions, builtIn })
        {
            SCOPED_TRACE (options.alwaysAlpha ? "always alpha, no checksums" : "as a package's picture");
            const auto decoded = decodeAll (picture, options);
            ASSERT_TRUE (decoded.complete);
            EXPECT_EQ (decoded.width, 37);
            EXPECT_EQ (decoded.height, 23);
            EXPECT_EQ (decoded.alpha, c.transparent);
            EXPECT_EQ (decoded.channels, c.transparent || options.alwaysAlpha ? 4 : 3);
            EXPECT_EQ (firstDifference (decoded, reference, c.tolerance), "");
        }
    }
}

// Broken pictures are refused, whichever step finds the damage, and nothing is read or written
// outside the picture and the rows (the sanitizer stage runs this too).
TEST (PictureRows, RefusesBrokenPictures)
{
    const auto broken = brokenPictures();
    ASSERT_FALSE (broken.empty()) << "convert did not make the pictures";

    for (const auto& picture : broken)
    {
        SCOPED_TRACE (picture.what);
        for (bool checkSums : { true, false })
        {
            PictureRows::Options options;
            options.checkSums = checkSums;
            // Without checksums a damaged checksum goes unseen; damage of any other kind does not.
            if (! checkSums && picture.what.find ("checksum") != std::string::npos)
                continue;
            EXPECT_FALSE (decodeAll (picture.bytes, options).complete) << (checkSums ? "checksums" : "no checksums");
        }
    }
}

// The largest side allowed is a bound on both sides; the header is read before anything else.
TEST (PictureRows, PicturesLargerThanAllowedAreRefused)
{
    const auto png = convertPicture (patternPixels (40, 30, Alpha::opaque), { "PNG24:out.png" });
    const auto jpeg = convertPicture (patternPixels (40, 30, Alpha::opaque), { "out.jpg" });
    ASSERT_FALSE (png.empty() || jpeg.empty());

    for (const auto& [picture, format] : { std::pair { png, "PNG" }, std::pair { jpeg, "JPEG" } })
        for (const auto& [side, decodes] : { std::pair { 40, true }, std::pair { 39, false }, std::pair { 30, false } })
        {
            SCOPED_TRACE (std::string (format) + " with largest side " + std::to_string (side));
            PictureRows::Options options;
            options.largestSide = side;
            EXPECT_EQ (decodeAll (picture, options).complete, decodes);
        }
}

// Valid pictures made to cost gigabytes: text chunks inflating a thousandfold each (the decoder
// passes over them), and image data going on with gigabytes of zeros after the last row (the
// decoder inflates nothing past it). Each shows its pixels, read row by row and compared as they
// come, so that what the decoder holds is all the memory that grows. The bounds show a decoder that
// inflates what it need not (minutes and gigabytes before), with room for a busy machine and the
// sanitizers.
TEST (PictureRows, PicturesMadeToCostGigabytesDecodeInBoundedTimeAndMemory)
{
    using namespace std::chrono;
    constexpr auto mostTime = seconds (10);
    constexpr double mostMegabytes = 32;
    const std::function<HostilePicture()> cases[] = {
        [] { return textChunkBomb ("zTXt", 300); },
        [] { return textChunkBomb ("zTXt", 998); },
        [] { return textChunkBomb ("iTXt", 998); },
        [] { return imageDataBomb (16'000, 1 << 20); },
        [] { return imageDataBomb (65'000, 0); },
        [] { return largestPictureThenZeros(); },
    };

    for (const auto& make : cases)
    {
        const auto picture = make();
        SCOPED_TRACE (picture.what);
        const std::vector<unsigned char> exact (picture.bytes.begin(), picture.bytes.end());
        std::vector<unsigned char> row ((std::size_t) picture.width * 3);
        resetPeakResidentMemory();
        const double before = residentMegabytes ("VmRSS");
        const auto started = steady_clock::now();

        auto rows = PictureRows::open (exact.data(), exact.size(), packageOptions);
        ASSERT_NE (rows, nullptr);
        ASSERT_EQ (rows->getWidth(), picture.width);
        ASSERT_EQ (rows->getHeight(), picture.height);
        ASSERT_EQ (rows->getChannels(), 3);
        int rowsRead = 0;
        std::string difference;
        for (; rowsRead < picture.height && rows->readRow (row.data()); ++rowsRead)
            for (int x = 0; x < picture.width && difference.empty(); ++x)
                if (const auto expected = picture.pixel (x, rowsRead); std::memcmp (row.data() + x * 3, expected.data(), 3) != 0)
                    difference = "pixel " + std::to_string (x) + ", " + std::to_string (rowsRead);
        rows.reset();

        const auto took = duration_cast<milliseconds> (steady_clock::now() - started);
        const double grew = residentMegabytes ("VmHWM") - before;
        EXPECT_EQ (rowsRead, picture.height);
        EXPECT_EQ (difference, "");
        EXPECT_LT (took, mostTime);
        EXPECT_LT (grew, mostMegabytes);
        std::cout << picture.what << ": " << took.count() << " ms, " << grew << " MiB more at most\n";
    }
}
