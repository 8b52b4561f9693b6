#pragma once
// Linear-interpolating resampler with a 32.32 fixed-point read phase. The last two input samples
// of each call are kept, so the interpolation runs on seamlessly across calls.

#include <cstdint>
#include <vector>

namespace orvik
{
class Resampler
{
public:
    static constexpr int halfWidth = 21;

    // ratio: input samples consumed per output sample.
    Resampler (double ratio, int maxProcSamples);
    virtual ~Resampler() = default;

    std::int64_t getStep() const { return step; }
    std::int64_t getPhase() const { return phase; }
    int getMaxInput() const { return (int) history.size() - 2; }

    // Input samples the next process (count) call consumes.
    int inputNeeded (int count) const;

    // Produces count samples from exactly inputNeeded (count) input samples. Returns false and
    // produces nothing when that is more input than the history holds.
    bool process (double* out, const double* in, int count);

private:
    std::int64_t step;
    std::int64_t phase;
    std::vector<double> history;
};
} // namespace orvik
