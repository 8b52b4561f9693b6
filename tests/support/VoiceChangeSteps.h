#pragma once
// How a change of voice sounds in a recording of the output: around each change, the largest
// step from one sample to the next against the voices' own. Framework-free.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace testsupport
{

// The largest change from one sample to the next within [from, to), bounds clipped to the
// recording.
inline float largestStep (const std::vector<float>& x, long from, long to)
{
    float largest = 0.0f;
    for (long i = std::max (1L, from); i < std::min (to, (long) x.size()); ++i)
        largest = std::max (largest, std::abs (x[(size_t) i] - x[(size_t) i - 1]));
    return largest;
}

struct StepsAroundAChange
{
    // Seconds after the change that are judged: the fade-out, the new engine's start-up silence
    // and its fade-in all fall within them.
    static constexpr double judgedSeconds = 0.7;
    // Where the voices' own steps are taken: the old one's over the half second before the
    // change, the new one's from the end of its start-up (0.13 s of silence, 0.05 s of fade-in) to
    // the end of the judged stretch.
    static constexpr double oldSeconds = 0.5, newSettledAfterSeconds = 0.2;

    long at = 0;
    float largest = 0.0f; // within the judged stretch
    float own = 0.0f;     // the larger of the two voices' own

    float ratio() const { return own > 0.0f ? largest / own : 0.0f; }
};

// Around a change that took effect at `at`, or a burst of them from `at` to `lastAt`: judged
// from the first to judgedSeconds after the last, with the new voice's own steps taken after the
// last.
inline StepsAroundAChange stepsAround (const std::vector<float>& x, double rate, long at, long lastAt)
{
    const auto samples = [rate] (double seconds) { return (long) std::lround (seconds * rate); };
    StepsAroundAChange s;
    s.at = at;
    const auto end = lastAt + samples (StepsAroundAChange::judgedSeconds);
    s.largest = largestStep (x, at, end);
    s.own = std::max (largestStep (x, at - samples (StepsAroundAChange::oldSeconds), at),
                      largestStep (x, lastAt + samples (StepsAroundAChange::newSettledAfterSeconds), end));
    return s;
}

// For each change (a sample position), what the recording did around it. Changes less than
// judgedSeconds apart overlap: the caller spaces them.
inline std::vector<StepsAroundAChange> stepsAroundChanges (const std::vector<float>& x, double rate,
                                                           const std::vector<long>& changes)
{
    std::vector<StepsAroundAChange> out;
    for (const auto at : changes)
        out.push_back (stepsAround (x, rate, at, at));
    return out;
}

} // namespace testsupport
