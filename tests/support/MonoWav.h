#pragma once
// Reading the mono 16-bit PCM WAV files that the generator writes for tests and benchmarks.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport
{
// Samples of a mono 16-bit PCM WAV in [-1, 1); empty when the file is not one.
inline std::vector<double> readMono16 (const std::filesystem::path& path)
{
    std::ifstream in (path, std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
    auto le = [&] (size_t at, int count)
    {
        std::uint32_t v = 0;
        for (int i = count - 1; i >= 0; --i)
            v = v << 8 | (unsigned char) bytes[at + size_t (i)];
        return v;
    };
    if (bytes.size() < 12 || bytes.compare (0, 4, "RIFF") != 0 || bytes.compare (8, 4, "WAVE") != 0)
        return {};
    bool mono16 = false;
    for (size_t at = 12; at + 8 <= bytes.size();)
    {
        const size_t size = le (at + 4, 4);
        if (bytes.compare (at, 4, "fmt ") == 0 && size >= 16 && at + 24 <= bytes.size())
            mono16 = le (at + 8, 2) == 1 && le (at + 10, 2) == 1 && le (at + 22, 2) == 16;
        if (bytes.compare (at, 4, "data") == 0 && mono16)
        {
            std::vector<double> samples;
            for (size_t i = at + 8; i + 1 < std::min (bytes.size(), at + 8 + size); i += 2)
                samples.push_back (std::int16_t (le (i, 2)) / 32768.0);
            return samples;
        }
        at += 8 + size + (size & 1);
    }
    return {};
}
} // namespace testsupport
