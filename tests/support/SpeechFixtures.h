#pragma once
// The generated test speech and voice models of the build, and the engine run over them.

#include "engine/Larynth.h"
#include "package/Pupack.h"
#include "toolkit/Diagnostics.h"

#include "tests/support/MonoWav.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport
{
inline std::filesystem::path fixtureDir() { return std::filesystem::path (PARLUNE_BINARY_DIR) / "tests" / "fixtures"; }

inline std::filesystem::path speechFixture (const std::string& narrator, int rate)
{
    return fixtureDir() / ("speech_" + narrator + "_" + std::to_string (rate) + ".wav");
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
