#pragma once
// Keeps the engine's output below a ceiling under full scale. The adaptive limiter matches the
// converted voice's energy to the dry voice's, but at the same energy the converted waveform can
// peak higher (the converter's filter reshapes it, the pitch shifter's crossfades add up), so hot
// speech would pass full scale. The guard looks ahead: the gain has come down before a peak
// arrives, and rises again slowly afterwards, so what it changes is not heard as distortion.
//
// Each output sample is the input from `lookahead` samples earlier times the mean of the last
// `lookahead` held gains; a held gain is the smallest gain any of the newest lookahead + 1 samples
// needs, or the previous held gain on its way back up, if that is smaller. Every gain averaged for
// a sample is at most the gain that sample needs, so no output passes the ceiling.

#include <vector>

class PeakGuard
{
public:
    static constexpr double ceiling = 0.8912509381337456; // -1 dBFS
    static constexpr double lookaheadSeconds = 0.0015;
    static constexpr double releaseSeconds = 0.05; // back up from any gain within about this

    explicit PeakGuard (double sampleRate);

    int getLookahead() const { return lookahead; }

    // In place; allocates nothing.
    void process (double* samples, int count);

    // The energy it took away since construction, in dB (0 while it has never acted).
    double getLoweredDb() const;

private:
    double needed (double x) const;

    int lookahead;
    double releaseStep;
    std::vector<double> delayLine; // lookahead samples
    // The smallest need over the newest lookahead + 1 samples: a queue (a ring) of the samples that
    // may still become the smallest, their needs rising from front to back.
    std::vector<long long> minimaPosition;
    std::vector<double> minimaNeed;
    std::vector<double> held; // the last lookahead held gains
    int minimaStart = 0, minimaCount = 0, heldPosition = 0, delayPosition = 0;
    long long count = 0;
    double heldSum = 0.0, lastHeld = 1.0;
    double energyIn = 0.0, energyOut = 0.0;
};
