// What reaches the speakers, the recorder and the output meter stays finite and within full
// scale, whatever the device delivers: the service's whole path on a fake device, with speech-like
// sound on the voice input and music on the background input, and bursts of broken samples.
#include "audio/ZephyneAudioService.h"

#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/TestVoicePackages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

using testsupport::ServiceOnFakeDevice;

namespace
{
constexpr double rate = 48000.0;
constexpr int block = 256;
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

constexpr int voiceInput = 0;
constexpr int backgroundLeft = 2, backgroundRight = 3;

// Voice: a buzz with formant-like partials that comes and goes; background: a loud chord. Both
// together peak above full scale now and then, as a loud voice over music does.
float voiceAt (int i)
{
    const double t = i / rate;
    const double envelope = 0.5 + 0.5 * std::sin (2.0 * M_PI * 2.5 * t);
    double s = 0.0;
    for (int k = 1; k <= 8; ++k)
        s += std::sin (2.0 * M_PI * 140.0 * k * t) / k;
    return (float) (0.35 * envelope * s);
}

float musicAt (int i, int channel)
{
    const double t = i / rate;
    return (float) (0.3 * std::sin (2.0 * M_PI * 261.6 * t + channel) + 0.25 * std::sin (2.0 * M_PI * 329.6 * t)
                    + 0.2 * std::sin (2.0 * M_PI * 392.0 * t + 0.5 * channel));
}

juce::AudioBuffer<float> normalInput (int samples)
{
    juce::AudioBuffer<float> in (4, samples);
    in.clear();
    for (int i = 0; i < samples; ++i)
    {
        in.setSample (voiceInput, i, voiceAt (i));
        in.setSample (backgroundLeft, i, musicAt (i, 0));
        in.setSample (backgroundRight, i, musicAt (i, 1));
    }
    return in;
}

float sanitised (float x) { return std::isfinite (x) ? juce::jlimit (-1.0f, 1.0f, x) : 0.0f; }

// Plays the input through a freshly built graph, block by block; the device's outputs.
juce::AudioBuffer<float> play (ServiceOnFakeDevice& card, const juce::AudioBuffer<float>& in)
{
    EXPECT_TRUE (card.reopen());
    juce::AudioBuffer<float> out (2, in.getNumSamples());
    for (int start = 0; start < in.getNumSamples(); start += block)
    {
        const auto n = std::min (block, in.getNumSamples() - start);
        juce::AudioBuffer<float> piece (4, n);
        for (int c = 0; c < 4; ++c)
            piece.copyFrom (c, 0, in, c, start, n);
        const auto played = card.process (piece);
        for (int c = 0; c < 2; ++c)
            out.copyFrom (c, start, played, c, 0, n);
    }
    return out;
}

// The first sample at or past `from` that is not finite or lies beyond full scale, or -1.
int firstOutOfRange (const juce::AudioBuffer<float>& b, int from = 0)
{
    for (int i = from; i < b.getNumSamples(); ++i)
        for (int c = 0; c < b.getNumChannels(); ++c)
            if (! (std::fabs (b.getSample (c, i)) <= 1.0f))
                return i;
    return -1;
}

// The difference from the reference over the range, against the reference's level, in dB.
double differenceDb (const juce::AudioBuffer<float>& out, const juce::AudioBuffer<float>& reference, int from)
{
    double error = 0, level = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = from; i < out.getNumSamples(); ++i)
        {
            error += std::pow ((double) out.getSample (c, i) - reference.getSample (c, i), 2.0);
            level += std::pow ((double) reference.getSample (c, i), 2.0);
        }
    return 10.0 * std::log10 ((error + 1e-30) / (level + 1e-30));
}
} // namespace

TEST (AudioPathBounds, BrokenInputSamplesNeverReachTheOutputAndLeaveNoTrace)
{
    ServiceOnFakeDevice card;
    ASSERT_TRUE (card.open (rate, block));
    auto package = testsupport::identityPackage ({ 16000 });
    ASSERT_TRUE (card.service.setPupack (package.get()));

    const int burstStart = (int) (0.5 * rate), burstLength = (int) (0.4 * rate), length = (int) (1.6 * rate);
    const int burstEnd = burstStart + burstLength;

    // What a burst puts on each input at each of its samples; no value leaves the input as it was.
    struct Burst
    {
        juce::String name;
        std::function<std::optional<float> (int input, int sample)> value;
    };
    std::vector<Burst> bursts;
    for (auto [name, value] : { std::pair { "NaN", notANumber }, std::pair { "+inf", infinity },
                                std::pair { "-inf", -infinity }, std::pair { "1e6", 1e6f }, std::pair { "3e38", 3e38f },
                                std::pair { "DC at full scale", 1.0f }, std::pair { "DC at -1e6", -1e6f } })
    {
        const auto on = [v = value] (std::vector<int> inputs)
        {
            return [v, inputs] (int input, int) -> std::optional<float>
            {
                if (std::find (inputs.begin(), inputs.end(), input) != inputs.end())
                    return v;
                return std::nullopt;
            };
        };
        bursts.push_back ({ juce::String (name) + " on the voice", on ({ voiceInput }) });
        bursts.push_back ({ juce::String (name) + " on the background", on ({ backgroundLeft, backgroundRight }) });
        bursts.push_back ({ juce::String (name) + " on both", on ({ voiceInput, backgroundLeft, backgroundRight }) });
    }
    bursts.push_back ({ "a kind on each input", [] (int input, int) -> std::optional<float> {
                           return input == voiceInput ? notANumber : input == backgroundLeft ? 3e38f : -infinity;
                       } });
    bursts.push_back ({ "every kind in turn among normal samples",
                        [] (int input, int i) -> std::optional<float>
                        {
                            const float kinds[] = { notANumber, infinity, -infinity, 1e6f, -3e38f };
                            const auto k = (i + input) % 6;
                            if (k == 5)
                                return std::nullopt;
                            return kinds[k];
                        } });

    // The path's own latency, plus 100 ms for what it holds: after that, the output is what the
    // same input with every broken sample already made sound gives.
    const int settled = burstEnd + card.service.getGraph().getLatencySamples() + (int) (0.1 * rate);

    for (const auto& burst : bursts)
    {
        SCOPED_TRACE (burst.name);
        auto broken = normalInput (length);
        auto reference = normalInput (length);
        for (int i = burstStart; i < burstEnd; ++i)
            for (int c : { voiceInput, backgroundLeft, backgroundRight })
                if (const auto x = burst.value (c, i))
                {
                    broken.setSample (c, i, *x);
                    reference.setSample (c, i, sanitised (*x));
                }

        const auto out = play (card, broken);
        EXPECT_EQ (firstOutOfRange (out), -1);
        EXPECT_LE (card.outputMeter().peakLevel.load(), 1.0f);
        EXPECT_LE (card.outputMeter().rmsLevel.load(), 1.0f);

        const auto expected = play (card, reference);
        EXPECT_LT (differenceDb (out, expected, settled), -60.0);
    }
}

// The loud moments of a normal mix, voice and music adding up to near twice full scale with the
// output at 100 %, reach the device just below full scale, lowered no more than needed.
TEST (AudioPathBounds, ALoudMixReachesTheDeviceJustBelowFullScale)
{
    ServiceOnFakeDevice card;
    ASSERT_TRUE (card.open (rate, block));
    const int length = (int) (2.0 * rate);

    auto loud = normalInput (length);
    for (int c : { voiceInput, backgroundLeft, backgroundRight })
        loud.applyGain (c, 0, length, 1.4f);
    const auto out = play (card, loud);
    EXPECT_EQ (firstOutOfRange (out), -1);
    EXPECT_GT (out.getMagnitude (0, 0, length), 0.95f);
    EXPECT_LE (card.outputMeter().peakLevel.load(), 1.0f);
}
