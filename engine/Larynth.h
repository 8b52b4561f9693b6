#pragma once
// The voice-conversion engine as its owner sees it: set a model and a few settings, prepare for
// one engine rate, then hand in blocks at that rate, converted in place with one 5 ms frame of
// latency. Not thread-safe: the owner calls one operation at a time. Separate engines share
// nothing mutable, so each may run on its own thread.

#include "engine/LarynthError.h"

#include <memory>

class Larynth_private;
class Pupack_private;

class Larynth
{
public:
    Larynth();
    Larynth (const Larynth&) = delete;
    Larynth& operator= (const Larynth&) = delete;
    virtual ~Larynth();

    // Not owned; the owner keeps the model alive while it is set. Call prepare() next.
    void setModel (Pupack_private* model);
    // Only 16000, 44100 and 48000 are taken; any other rate keeps the previous one.
    void setSampleRate (double rate);
    void setGvCoefficient (double value);
    void setNoiseGateLevel (double level);
    void setNoiseGateEnabled (bool on);
    void setAdaptiveLimiterEnabled (bool on);

    // A LarynthError (larynthPackageError plus the package reader's code when its first parse
    // fails).
    int prepare();
    // Converts count samples in place; always 0. Samples beyond +-8 count as +-8 and samples
    // that are not finite as 0.
    int process (double* samples, int count);

    double getSampleRate() const;
    double getGvCoefficient() const;
    double getNoiseGateLevel() const;
    bool isNoiseGateEnabled() const;
    bool isAdaptiveLimiterEnabled() const;
    // The chain is built for the model and the rate.
    bool isReady() const;
    // Resting on silent input: no analysis or synthesis until input comes, and zeros out once the
    // last converted frame has left.
    bool isResting() const;
    // Still starting after its build: the silent frames, or the fade-in of its first sound, are
    // still to come. Whoever crossfades to it waits for this to end.
    bool isStarting() const;

    // For inspection.
    const Larynth_private& getPrivate() const { return *impl; }

private:
    std::unique_ptr<Larynth_private> impl;
};
