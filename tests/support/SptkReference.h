#pragma once
// Runs a tool of the SPTK 3.9 reference toolkit on float32 data through a private temporary
// folder, for parity tests. Only used by tests.

#include "tests/support/ExternalTools.h"
#include "tests/support/FloatFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace testsupport
{
// Runs "tool arguments < input > output" and returns the output; extra files can be written into
// folder() before. Fails the test when the tool fails.
class Run
{
public:
    std::filesystem::path folder() const { return temp.path; }

    std::vector<double> operator() (const std::string& toolAndArguments, const std::vector<double>& input)
    {
        auto in = temp.path / "in.f";
        auto out = temp.path / "out.f";
        writeFloats (in, input);
        auto command = std::string (sptkFolder()) + "/" + toolAndArguments + " < '" + in.string() + "' > '"
                       + out.string() + "' 2> '" + (temp.path / "err.txt").string() + "'";
        auto status = std::system (command.c_str());
        EXPECT_EQ (status, 0) << command;
        return readFloats (out);
    }

private:
    TempFolder temp;
};

// Rounds to float32, as the reference tools read.
inline std::vector<double> asFloat (std::vector<double> v)
{
    for (auto& x : v)
        x = static_cast<float> (x);
    return v;
}

// Median F0 in Hz over the voiced 5 ms frames of samples in [-1, 1] at the rate, the reference
// pitch tracker (RAPT) searching lowHz to highHz; 0 when no frame is voiced.
inline double medianF0 (const std::vector<double>& samples, double rate, double lowHz, double highHz)
{
    const auto f0 = pitchTrack (samples, rate, PitchTracker::rapt, lowHz, highHz);
    EXPECT_FALSE (f0.empty()) << "SPTK's pitch failed";
    std::vector<double> voiced;
    std::copy_if (f0.begin(), f0.end(), std::back_inserter (voiced), [] (double v) { return v > 0.0; });
    if (voiced.empty())
        return 0.0;
    std::nth_element (voiced.begin(), voiced.begin() + long (voiced.size() / 2), voiced.end());
    return voiced[voiced.size() / 2];
}

// A deterministic voiced test signal: harmonics of f0 with a falling envelope plus a little noise.
inline std::vector<double> voicedSignal (double fs, int samples, double f0 = 123.0, std::uint32_t seed = 7)
{
    std::vector<double> x (static_cast<std::size_t> (samples));
    for (int n = 0; n < samples; ++n)
    {
        double v = 0.0;
        for (int h = 1; h * f0 < fs / 2 && h <= 40; ++h)
            v += std::sin (2.0 * M_PI * h * f0 * n / fs + 0.3 * h) / (1.0 + 0.25 * h * h) * (h % 3 == 0 ? 2.0 : 1.0);
        seed = seed * 1664525u + 1013904223u;
        v += 0.01 * (static_cast<double> (seed >> 8) / (1u << 24) - 0.5);
        x[static_cast<std::size_t> (n)] = 0.3 * v;
    }
    return x;
}
} // namespace testsupport
