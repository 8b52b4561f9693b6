// The worst pictures a package may bring, each decoded row by row as a package's picture: the
// time, wall and processor (medians of N runs; the second holds on a busy machine), and how far the process's resident memory rose above what it held
// before, the picture's own bytes not counted. Pictures made to cost gigabytes (texts inflating a
// thousandfold, image data going on with zeros past the last row), and the largest valid ones:
// 4096 x 4096 of noise, interlaced PNG (decoded whole before its first row) and JPEG of many
// scans. Building the pictures takes a few seconds.
//
//   picture_bench [--runs N] [--only TEXT]     (3; the cases whose name holds TEXT)

#include "package/PictureRows.h"

#include "tests/support/HostilePictures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>

#include <time.h>

using namespace testsupport;

namespace
{
std::string noise (std::size_t bytes)
{
    std::mt19937 random (7);
    std::string out (bytes, '\0');
    for (auto& b : out)
        b = (char) (random() >> 24);
    return out;
}

// 4096 x 4096 RGBA of noise, interlaced (Adam7 passes, each row unfiltered), stored compressed as
// little as zlib can: 64 MiB of rows, just under a package picture's size bound.
std::string largestInterlacedPng()
{
    constexpr int side = 4096;
    const auto pixels = noise ((std::size_t) side * side * 4);
    const int startX[] = { 0, 4, 0, 2, 0, 1, 0 }, startY[] = { 0, 0, 4, 0, 2, 0, 1 };
    const int stepX[] = { 8, 8, 4, 4, 2, 2, 1 }, stepY[] = { 8, 8, 8, 4, 4, 2, 2 };
    std::string rows;
    for (int pass = 0; pass < 7; ++pass)
        for (int y = startY[pass]; y < side; y += stepY[pass])
        {
            rows.push_back ('\0');
            for (int x = startX[pass]; x < side; x += stepX[pass])
                rows.append (pixels, ((std::size_t) y * side + (std::size_t) x) * 4, 4);
        }
    z_stream z {};
    deflateInit (&z, 1);
    std::string stream (deflateBound (&z, (uLong) rows.size()), '\0');
    z.next_in = reinterpret_cast<Bytef*> (rows.data());
    z.avail_in = (uInt) rows.size();
    z.next_out = reinterpret_cast<Bytef*> (stream.data());
    z.avail_out = (uInt) stream.size();
    deflate (&z, Z_FINISH);
    stream.resize (z.total_out);
    deflateEnd (&z);
    const std::string header = bigEndian32 (side) + bigEndian32 (side) + std::string ("\x08\x06\x00\x00\x01", 5);
    return std::string ("\x89PNG\r\n\x1a\n", 8) + pngChunk ("IHDR", header) + pngChunk ("IDAT", stream)
           + pngChunk ("IEND", {});
}

// 4096 x 4096 of noise as a progressive JPEG at quality 95, without subsampling: with no bands, in
// libjpeg's usual ten scans; else the DC coefficients in two scans, then each component's AC
// coefficients in bands, each band first at a low precision and then refined bit by bit, so that
// each scan passes over every block of its component.
std::string largestJpeg (int bands)
{
    constexpr int side = 4096;
    const auto pixels = noise ((std::size_t) side * side * 3);
    jpeg_compress_struct compressor {};
    jpeg_error_mgr errors {};
    compressor.err = jpeg_std_error (&errors);
    jpeg_create_compress (&compressor);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest (&compressor, &out, &size);
    compressor.image_width = compressor.image_height = side;
    compressor.input_components = 3;
    compressor.in_color_space = JCS_RGB;
    jpeg_set_defaults (&compressor);
    jpeg_set_quality (&compressor, 95, TRUE);
    for (int c = 0; c < 3; ++c)
        compressor.comp_info[c].h_samp_factor = compressor.comp_info[c].v_samp_factor = 1;

    constexpr int lowest = 9; // bits dropped in a band's first scan
    std::vector<jpeg_scan_info> scans { { 3, { 0, 1, 2, 0 }, 0, 0, 0, 1 }, { 3, { 0, 1, 2, 0 }, 0, 0, 1, 0 } };
    if (bands == 0)
        jpeg_simple_progression (&compressor);
    for (int c = 0; c < 3; ++c)
        for (int band = 0; band < bands; ++band)
        {
            const int first = 1 + band * 63 / bands, last = (band + 1) * 63 / bands;
            scans.push_back ({ 1, { c, 0, 0, 0 }, first, last, 0, lowest });
            for (int bit = lowest; bit > 0; --bit)
                scans.push_back ({ 1, { c, 0, 0, 0 }, first, last, bit, bit - 1 });
        }
    if (bands > 0)
    {
        compressor.scan_info = scans.data();
        compressor.num_scans = (int) scans.size();
    }
    jpeg_start_compress (&compressor, TRUE);
    for (int y = 0; y < side; ++y)
    {
        JSAMPROW row[] = { reinterpret_cast<JSAMPLE*> (const_cast<char*> (pixels.data())) + (std::size_t) y * side * 3 };
        jpeg_write_scanlines (&compressor, row, 1);
    }
    jpeg_finish_compress (&compressor);
    jpeg_destroy_compress (&compressor);
    std::string bytes (reinterpret_cast<const char*> (out), size);
    std::free (out);
    return bytes;
}

double processorMilliseconds()
{
    timespec now {};
    clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1e3 + (double) now.tv_nsec / 1e6;
}

struct Case
{
    std::string name;
    std::function<std::string()> make;
};
} // namespace

int main (int argc, char** argv)
{
    int runs = 3;
    std::string only;
    for (int i = 1; i + 1 < argc; i += 2)
    {
        if (std::string (argv[i]) == "--runs")
            runs = std::max (1, std::atoi (argv[i + 1]));
        else if (std::string (argv[i]) == "--only")
            only = argv[i + 1];
    }

    const Case cases[] = {
        { "300 zTXt of 7.9 MB text", [] { return textChunkBomb ("zTXt", 300).bytes; } },
        { "998 zTXt of 7.9 MB text", [] { return textChunkBomb ("zTXt", 998).bytes; } },
        { "998 iTXt of 7.9 MB text", [] { return textChunkBomb ("iTXt", 998).bytes; } },
        { "64 x 64 then 16 GB of zeros, 1 MiB IDATs", [] { return imageDataBomb (16'000, 1 << 20).bytes; } },
        { "64 x 64 then 63 GB of zeros, one IDAT", [] { return imageDataBomb (65'000, 0).bytes; } },
        { "4096 x 4096 grey then 1 GB of zeros", [] { return largestPictureThenZeros().bytes; } },
        { "4096 x 4096 RGBA noise, interlaced PNG", largestInterlacedPng },
        { "4096 x 4096 noise, JPEG of 10 scans", [] { return largestJpeg (0); } },
        { "4096 x 4096 noise, JPEG of 92 scans", [] { return largestJpeg (3); } },
    };

    std::printf ("%-42s %7s %9s %9s %12s\n", "picture", "MB", "wall ms", "CPU ms", "MiB at most");
    for (const auto& c : cases)
    {
        if (! only.empty() && c.name.find (only) == std::string::npos)
            continue;
        const auto bytes = c.make();
        std::vector<double> times, processorTimes;
        double grew = 0;
        bool complete = true;
        for (int run = 0; run < runs; ++run)
        {
            std::ofstream ("/proc/self/clear_refs") << "5";
            const double before = residentMegabytes ("VmRSS");
            const auto started = std::chrono::steady_clock::now();
            const double processorStarted = processorMilliseconds();
            std::vector<unsigned char> row;
            auto rows = orvik::PictureRows::open (bytes.data(), bytes.size(), {});
            int read = 0;
            if (rows != nullptr)
            {
                row.resize (rows->getRowBytes());
                while (rows->readRow (row.data()))
                    ++read;
            }
            complete = complete && rows != nullptr && read == rows->getHeight();
            rows.reset();
            times.push_back (std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - started).count());
            processorTimes.push_back (processorMilliseconds() - processorStarted);
            grew = std::max (grew, residentMegabytes ("VmHWM") - before);
        }
        std::sort (times.begin(), times.end());
        std::sort (processorTimes.begin(), processorTimes.end());
        std::printf ("%-42s %7.1f %9.1f %9.1f %12.1f%s\n", c.name.c_str(), (double) bytes.size() / 1e6,
                     times[times.size() / 2], processorTimes[processorTimes.size() / 2], grew,
                     complete ? "" : "  (refused)");
    }
    return 0;
}
