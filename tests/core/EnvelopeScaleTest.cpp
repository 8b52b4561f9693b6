// The formant-scale estimator that the voice-model tests and voice_bench trust: on the test speech
// of both narrators, resynthesised with known changes, it must find the formant factor within
// 0.02 whatever the pitch, the level and the tilt do. Skipped where the build did not make the
// speech (core-only builds).

#include "tests/support/EnvelopeScale.h"
#include "tests/support/HarmonicResynthesis.h"
#include "tests/support/SpeechFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
// A first-order shelf that tilts the spectrum by about 3 dB per octave over the speech band, and
// a level change.
std::vector<double> brighterAndLouder (std::vector<double> x)
{
    double previous = 0.0;
    for (double& v : x)
    {
        const double in = v;
        v = 2.0 * (in - 0.5 * previous);
        previous = in;
    }
    return x;
}
} // namespace

TEST (EnvelopeScale, FindsTheFormantFactorWhateverThePitchLevelAndTilt)
{
    struct Case
    {
        double pitch, formant;
        bool tilted;
    };
    const Case cases[] = {
        { 1.0, 0.80, false }, { 1.0, 1.25, false }, { 0.6, 1.0, false },
        { 1.8, 1.0, false },  { 1.8, 1.20, false }, { 1.0, 1.10, true },
    };
    for (const char* narrator : { "low", "high" })
    {
        SCOPED_TRACE (narrator);
        const auto path = testsupport::speechFixture (narrator, 44100);
        if (! std::filesystem::exists (path))
            GTEST_SKIP() << "the test speech was not generated in this build";
        const auto speech = testsupport::readMono16 (path);
        ASSERT_GT (speech.size(), size_t (3 * 44100));
        const auto reference = testsupport::longTermEnvelope (testsupport::resynthesise (speech, 44100, 1.0, 1.0),
                                                              44100);
        ASSERT_GT (reference.voicedFrames(), 100);

        for (const auto& c : cases)
        {
            SCOPED_TRACE ("pitch " + std::to_string (c.pitch) + " formants " + std::to_string (c.formant)
                          + (c.tilted ? " tilted" : ""));
            auto changed = testsupport::resynthesise (speech, 44100, c.pitch, c.formant);
            if (c.tilted)
                changed = brighterAndLouder (changed);
            const auto envelope = testsupport::longTermEnvelope (changed, 44100);
            EXPECT_NEAR (testsupport::envelopeScale (reference, envelope), c.formant, 0.02);
            // The way back is the inverse.
            EXPECT_NEAR (testsupport::envelopeScale (envelope, reference), 1.0 / c.formant, 0.02 / c.formant);
        }
    }
}

TEST (EnvelopeScale, MelCepstralDistanceGrowsWithTheFormantChangeAndIgnoresLevel)
{
    const auto path = testsupport::speechFixture ("low", 44100);
    if (! std::filesystem::exists (path))
        GTEST_SKIP() << "the test speech was not generated in this build";
    const auto speech = testsupport::readMono16 (path);
    const auto envelopeOf = [&] (double formant, double gain)
    {
        auto x = testsupport::resynthesise (speech, 44100, 1.0, formant);
        for (double& v : x)
            v *= gain;
        return testsupport::longTermEnvelope (x, 44100);
    };
    const auto reference = envelopeOf (1.0, 1.0);
    EXPECT_LT (testsupport::melCepstralDistance (reference, envelopeOf (1.0, 3.0)), 0.01);
    const double near = testsupport::melCepstralDistance (reference, envelopeOf (1.05, 1.0));
    const double far = testsupport::melCepstralDistance (reference, envelopeOf (1.2, 1.0));
    EXPECT_GT (near, 0.5);
    EXPECT_GT (far, 2.0 * near);
}

TEST (EnvelopeScale, SilenceAndNoiseHaveNoEnvelope)
{
    std::vector<double> silence (44100, 0.0), noise (44100);
    std::uint32_t state = 1;
    for (double& v : noise)
    {
        state = state * 1664525u + 1013904223u;
        v = (double (state >> 8) / double (1u << 24) - 0.5) * 0.2;
    }
    EXPECT_EQ (testsupport::longTermEnvelope (silence, 44100).voicedFrames(), 0);
    const auto noiseEnvelope = testsupport::longTermEnvelope (noise, 44100);
    EXPECT_LT (noiseEnvelope.voicedFrames(), 5);
    EXPECT_EQ (testsupport::envelopeScale (testsupport::longTermEnvelope (silence, 44100), noiseEnvelope), 0.0);
}
