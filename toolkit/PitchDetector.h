#pragma once
// Fast pitch-period search for the time stretcher: samples are clipped to three levels, packed
// two bits each into 16-bit words, and whole words are compared through a match table.

#include <cstdint>
#include <vector>

namespace orvik
{
class PitchDetector
{
public:
    static constexpr int lagStep = 2;

    PitchDetector (double sampleRate, double lowestF0, double highestF0);
    virtual ~PitchDetector() = default;

    // False when the rates give no usable lag range; detect() then returns the longest lag.
    bool isValid() const { return valid; }
    int getShortestLag() const { return shortestLag; }
    // Also the analysis length unit: detect() looks at 2 * getLongestLag() samples.
    int getLongestLag() const { return longestLag; }

    // Period in samples of x[0 .. 2P) (direction >= 1) or of x[-P .. P) compared backwards
    // (direction < 1). The latest lag scoring at least as well as every earlier one wins.
    int detect (const double* x, int direction);

    // The lag within lagStep + 1 of a lag from detect() whose full-resolution normalised
    // correlation over the same P samples is highest. The clipped search steps by two and scores
    // three levels, and a splice that misses the period by a sample or two shifts every higher
    // harmonic's phase at every cycle.
    int refine (const double* x, int direction, int lag) const;

    // Entry i: +1 per 2-bit field 00, -1 per field 10, 0 otherwise. Built once per process,
    // on first use, safely from any thread.
    static const std::int8_t* matchTable();

private:
    int shortestLag = 0;
    int longestLag = 0;
    bool valid = false;
    std::vector<std::uint16_t> words;
};
} // namespace orvik
