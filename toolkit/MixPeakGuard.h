#pragma once
// Keeps a mix within full scale without delaying it. Below the knee (-1 dBFS) every sample passes
// unchanged. Above it the gain follows the mix's peak at once and recovers with a release, and
// the gain at a peak bends it smoothly towards full scale, which it never reaches, instead of
// cutting it there. Channels share one gain, so the stereo image stays. Non-finite samples
// become silence. Nothing is allocated and nothing is delayed.

namespace orvik
{
class MixPeakGuard
{
public:
    static constexpr float knee = 0.891250938f; // -1 dBFS
    static constexpr double releaseSeconds = 0.05;
    // A peak above this (+12 dBFS) is a fault rather than a level: its own sample is bent like
    // any other, but the gain then recovers as from this height, within 75 ms.
    static constexpr float heldPeakLimit = 4.0f;

    explicit MixPeakGuard (double sampleRate = 48000.0);
    virtual ~MixPeakGuard() = default;

    void setSampleRate (double sampleRate);
    void reset();

    // channels: numChannels pointers to numSamples samples each, changed in place.
    void process (float* const* channels, int numChannels, int numSamples);

    // What a steady peak of this height comes out at: itself up to the knee, then a curve with
    // the same slope there that approaches full scale.
    static float bend (float peak);

    // The gain of the last sample processed; 1 while the guard is transparent.
    float getGain() const;

private:
    float envelope = 0.0f; // of the linked peak; only its values above the knee matter
    float release = 0.0f;  // per-sample decay of the envelope
};
} // namespace orvik
