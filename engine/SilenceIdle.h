#pragma once
// Lets the engine rest while its input is silent. Once the gated input has been silent, and the
// converted output quiet, for long enough that the whole tail of what was said has come out, the
// chain no longer runs: no analysis, no synthesis, and the output is zero (not the faint noise the
// converter makes of silence). The first frame with something in it wakes the engine: the chain
// first runs over the last input frames, so that its analysis window and generators hold them as
// if it had never stopped, and the output fades in over at least 5 ms. The chain is never rebuilt
// for this, and no start-up silence follows. Sized once per build; frames allocate nothing.

#include <vector>

class SilenceIdle
{
public:
    // Input at or below this magnitude (-120 dBFS) counts as silent: a closed gate gives zeros.
    static constexpr double silentLevel = 1.0e-6;
    // Output at or below this magnitude (-80 dBFS) counts as drained: above the converter's own
    // faint noise for silence, far below anything said.
    static constexpr double drainedLevel = 1.0e-4;
    // Frames of silent input with drained output before resting: twice the converter's delay of
    // its residual, so the tail of what was said is out.
    static constexpr int framesBeforeRest = 40;
    // Input frames kept while resting, to run through the chain on waking: the longest analysis
    // frame (25 ms) in 5 ms hops.
    static constexpr int primingFrames = 5;
    static constexpr double fadeSeconds = 0.005;

    enum class Step
    {
        convert, // run the chain on the frame, then finish()
        rest,    // the frame is now the output (zeros); skip the chain
        wake,    // run the chain over the priming frames, then as convert
    };

    // Allocates; a new build starts converting.
    void prepare (int frameLength, double sampleRate);

    // Before the chain, with a frame of gated input.
    Step admit (double* frame);

    // After a wake: the kept input frames, oldest first, for the chain to run over in place.
    int getPrimingCount() const { return primingCount; }
    double* primingFrame (int index);

    // After the chain, with the frame of output: fades it in after a wake, and out before a rest.
    void finish (double* frame);

    bool isResting() const { return resting; }
    int getFadeLength() const { return fadeLength; }

private:
    static double peak (const double* frame, int length);

    int frameLength = 0;
    int fadeLength = 0;
    std::vector<double> kept; // primingFrames frames, a ring
    int keptCount = 0;
    int keptNext = 0;
    int primingCount = 0;

    bool resting = false;
    bool inputSilent = false;
    int quietFrames = 0;
    int fadePosition = 0; // samples of the fade-in done; fadeLength when none runs
};
