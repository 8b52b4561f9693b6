#pragma once
// Keeps the converted voice from coming out louder than the dry voice: each sample is scaled by
// min(1, sqrt(Er / Ei)), the energy ratio of reference and converted signal over an 882-sample
// window, which adds a 441-sample delay. Scales down only, never up.

#include <vector>

class adaptiveLimiter
{
public:
    static constexpr int lag = 441;
    static constexpr int window = 882;
    static constexpr double thresholdPerSample = 4e-4;
    static constexpr double silentEnergy = 1e-10;

    // ratioLength: how many loud-reference samples make up one reported ratio average.
    explicit adaptiveLimiter (int ratioLength);
    virtual ~adaptiveLimiter() = default;

    void reset();

    // out may be the same buffer as in.
    void process (double* out, const double* reference, const double* in, int count);

    double getReferenceEnergy() const { return referenceEnergy; }
    double getInputEnergy() const { return inputEnergy; }
    double getAverage() const { return average; }
    double getThreshold() const { return threshold; }

private:
    std::vector<double> gains, referenceHistory, inputHistory, ratioHistory;
    double referenceEnergy = 0;
    double inputEnergy = 0;
    int writeIndex = 0;
    int readIndex = 0;
    int ratioIndex = 0;
    double ratioSum = 0;
    double threshold = 0;
    double average = 0;
};
