#pragma once
// The generated test speech and voice models of the build, and the engine run over them.

#include "engine/Larynth.h"
#include "package/Pupack.h"
#include "toolkit/Diagnostics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport
{
inline std::filesystem::path fixtureDir() { return std::filesystem::path (PARLUNE_BINARY_DIR) / "tests" / "fixtures"; }

inline std::filesystem::path speechFixture (const std::string& narrator, int rate)
{
    return fixtureDir() / ("speech_" + narrator + "_" + std::to_string (rate) + ".wav");
}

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

// The input through the engine built for the package at the rate, block by block, writing out
// the posted lines after each block so none is dropped. Empty, with a failure recorded, when
// the engine cannot be prepared.
inline std::vector<double> convertWithEngine (Pupack& package, double rate, std::vector<double> x, size_t block)
{
    Larynth engine;
    engine.setSampleRate (rate);
    engine.setModel (package.getPrivate());
    const int prepared = engine.prepare();
    EXPECT_EQ (prepared, 0);
    if (prepared != 0)
        return {};
    for (size_t start = 0; start < x.size(); start += block)
    {
        engine.process (x.data() + start, int (std::min (block, x.size() - start)));
        orvik::diag::drain();
    }
    return x;
}
} // namespace testsupport
