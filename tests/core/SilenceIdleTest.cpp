// The engine at rest while its input is silent: it rests only once the tail of what was said has
// come out, outputs zeros while resting, and wakes on the first frame with something in it with
// its analysis primed from the last input frames and a fade-in of at least 5 ms, so that the
// onset comes out as from an engine that never rested, without a step.

#include "engine/Larynth.h"
#include "engine/Larynth_private.h"
#include "engine/SilenceIdle.h"
#include "package/Pupack.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/SpeechFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// A stand-in chain: the output is the input of a few frames before.
struct DelayingChain
{
    explicit DelayingChain (int frames, int length)
        : queue ((size_t) frames, std::vector<double> ((size_t) length, 0.0))
    {
    }

    void run (double* frame, int length)
    {
        queue.emplace_back (frame, frame + length);
        std::copy (queue.front().begin(), queue.front().end(), frame);
        queue.pop_front();
    }

    std::deque<std::vector<double>> queue;
};
} // namespace

TEST (SilenceIdle, RestsAfterTheTailAndWakesWithTheLastInputFramesFadingIn)
{
    struct Case
    {
        double rate;
        int frameLength;
    };
    const Case cases[] = { { 16000, 80 }, { 44100, 221 }, { 48000, 240 } };
    constexpr int chainDelay = 7;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        SilenceIdle idle;
        idle.prepare (c.frameLength, c.rate);
        EXPECT_GE (idle.getFadeLength() / c.rate, SilenceIdle::fadeSeconds);
        EXPECT_LE (idle.getFadeLength(), c.frameLength) << "the fade fits the first frame after a wake";

        DelayingChain chain (chainDelay, c.frameLength);
        std::vector<double> frame ((size_t) c.frameLength);
        const auto convert = [&] (double value)
        {
            std::fill (frame.begin(), frame.end(), value);
            const auto step = idle.admit (frame.data());
            if (step != SilenceIdle::Step::rest)
            {
                if (step == SilenceIdle::Step::wake)
                    for (int i = 0; i < idle.getPrimingCount(); ++i)
                        chain.run (idle.primingFrame (i), c.frameLength);
                chain.run (frame.data(), c.frameLength);
                idle.finish (frame.data());
            }
            return step;
        };

        // Something said, then silence: the chain's tail comes out before the rest.
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ (convert (0.5), SilenceIdle::Step::convert);
        int frames = 0;
        while (! idle.isResting() && frames < 1000)
        {
            convert (0.0);
            ++frames;
        }
        EXPECT_EQ (frames, chainDelay + SilenceIdle::framesBeforeRest);
        EXPECT_EQ (frame.back(), 0.0) << "the last converted frame fades out";

        // Resting, the frames are zeros and kept, the newest priming frames; tiny values below
        // the silent level tell them apart.
        for (int i = 1; i <= 8; ++i)
        {
            EXPECT_EQ (convert (i * 1e-8), SilenceIdle::Step::rest);
            EXPECT_EQ (*std::max_element (frame.begin(), frame.end()), 0.0);
        }

        // The first frame with something in it wakes the chain, which first takes the kept
        // frames, oldest first, then the new one.
        EXPECT_EQ (convert (0.5), SilenceIdle::Step::wake);
        ASSERT_EQ (idle.getPrimingCount(), SilenceIdle::primingFrames);
        const auto newest = chain.queue.end();
        EXPECT_EQ (newest[-1][0], 0.5);
        for (int i = 0; i < SilenceIdle::primingFrames; ++i)
            EXPECT_DOUBLE_EQ (newest[-2 - i][0], (8 - i) * 1e-8) << i;

        // The output fades in from zero: here the chain passes its input on at once.
        SilenceIdle fading;
        fading.prepare (c.frameLength, c.rate);
        std::vector<double> quiet ((size_t) c.frameLength, 0.0);
        while (! fading.isResting())
        {
            fading.admit (quiet.data());
            fading.finish (quiet.data());
        }
        std::vector<double> loud ((size_t) c.frameLength, 1.0);
        ASSERT_EQ (fading.admit (loud.data()), SilenceIdle::Step::wake);
        fading.finish (loud.data());
        for (int i = 0; i < c.frameLength; ++i)
            EXPECT_DOUBLE_EQ (loud[(size_t) i], std::min (1.0, (double) i / fading.getFadeLength())) << i;
    }
}

namespace
{
struct Converted
{
    static constexpr size_t block = 173;
    std::vector<double> output;
    std::vector<bool> resting; // after each block
};

// Zeros, then the speech, and after a pause of zeros the speech again, in blocks of an odd size,
// through an engine built for the package.
Converted convert (Pupack& package, double rate, const std::vector<double>& speech, size_t silence, size_t pause = 0)
{
    std::vector<double> input (silence, 0.0);
    input.insert (input.end(), speech.begin(), speech.end());
    if (pause > 0)
    {
        input.insert (input.end(), pause, 0.0);
        input.insert (input.end(), speech.begin(), speech.end());
    }

    Larynth engine;
    engine.setSampleRate (rate);
    engine.setAdaptiveLimiterEnabled (false);
    engine.setModel (package.getPrivate());
    EXPECT_EQ (engine.prepare(), 0);

    Converted c;
    for (size_t start = 0; start < input.size(); start += Converted::block)
    {
        engine.process (input.data() + start, (int) std::min (Converted::block, input.size() - start));
        c.resting.push_back (engine.getPrivate().getSilenceIdle().isResting());
    }
    c.output = std::move (input);
    return c;
}

double energy (const std::vector<double>& x, size_t from, size_t length)
{
    double sum = 0.0;
    for (size_t i = from; i < std::min (from + length, x.size()); ++i)
        sum += x[i] * x[i];
    return sum;
}

// The first sample from the position on above -40 dBFS.
size_t onset (const std::vector<double>& x, size_t from)
{
    for (size_t i = from; i < x.size(); ++i)
        if (std::abs (x[i]) > 0.01)
            return i - from;
    return x.size();
}

// The largest step between neighbouring samples within the span around each block where the
// engine went to rest or woke.
double largestStepAtRestsAndWakes (const Converted& c, size_t span)
{
    double largest = 0.0;
    for (size_t b = 1; b < c.resting.size(); ++b)
    {
        if (c.resting[b] == c.resting[b - 1])
            continue;
        const size_t at = b * Converted::block;
        for (size_t j = at > span ? at - span : 1; j < std::min (at + span, c.output.size()); ++j)
            largest = std::max (largest, std::abs (c.output[j] - c.output[j - 1]));
    }
    return largest;
}
} // namespace

TEST (LarynthSilenceIdle, OnsetsComeOutAsFromAnEngineThatNeverRested)
{
    struct Case
    {
        fs::path package;
        fs::path speech;
        double rate;
    };
    const Case cases[] = {
        { fs::path (PARLUNE_BINARY_DIR) / "resources" / "packages" / "brindle_lo.ppc",
          testsupport::speechFixture ("low", 44100), 44100 },
        { testsupport::fixtureDir() / "voice16k_pitch125.ppc", testsupport::speechFixture ("low", 16000), 16000 },
    };

    for (const auto& c : cases)
    {
        if (! fs::exists (c.package) || ! fs::exists (c.speech))
            GTEST_SKIP() << "the packages or the test speech were not generated in this build";
        SCOPED_TRACE (c.package.filename().string());

        testsupport::CapturedDiagnostics quiet;
        Pupack package (c.package.string());
        auto speech = testsupport::readMono16 (c.speech);
        const auto frame = (size_t) std::lround (c.rate * 0.005);
        speech.resize ((size_t) (0.8 * c.rate) / frame * frame);
        const auto length = speech.size();

        // Silences too short to rest in, against one long enough, with a pause as long between
        // two utterances; in whole frames, so that the engine cuts the speech alike. The pitch
        // shifter's splices follow its history, so two engines that never rested differ by a
        // frame or so as well: the measure is the energy, not the samples.
        const size_t shortSilence = 30 * frame, otherShortSilence = 36 * frame, longSilence = 200 * frame;
        const auto awake = convert (package, c.rate, speech, shortSilence);
        const auto awakeToo = convert (package, c.rate, speech, otherShortSilence);
        const auto rested = convert (package, c.rate, speech, longSilence, longSilence);
        ASSERT_TRUE (std::none_of (awake.resting.begin(), awake.resting.end(), [] (bool r) { return r; }));

        const auto awakeOnset = onset (awake.output, shortSilence);
        ASSERT_LT (awakeOnset, (size_t) (0.3 * c.rate));
        const auto window = (size_t) (0.1 * c.rate);
        const double onsetEnergy = energy (awake.output, shortSilence + awakeOnset, window);
        const auto decibels = [] (double a, double b) { return 10.0 * std::log10 (a / b); };
        const double onsetVariation =
            std::abs (decibels (energy (awakeToo.output, otherShortSilence + awakeOnset, window), onsetEnergy));
        const double utterance = energy (awake.output, shortSilence, length);
        const double utteranceVariation = std::abs (decibels (energy (awakeToo.output, otherShortSilence, length), utterance));

        for (const size_t start : { longSilence, longSilence + length + longSilence })
        {
            SCOPED_TRACE (start == longSilence ? "first onset" : "after the pause");
            const auto restedOnset = onset (rested.output, start);
            EXPECT_LE (restedOnset, awakeOnset + 2 * frame) << "the onset comes out late";
            EXPECT_NEAR (decibels (energy (rested.output, start + awakeOnset, window), onsetEnergy), 0.0,
                         std::max (1.5, 2.0 * onsetVariation))
                << "the first 100 ms after the onset";
            EXPECT_NEAR (decibels (energy (rested.output, start, length), utterance), 0.0,
                         std::max (1.5, 2.0 * utteranceVariation))
                << "the whole utterance";
        }

        // It rested before each utterance: zeros there, where the converter would make faint
        // noise; and it turned to them and back without a step.
        const auto pauseStart = longSilence + length, pauseEnd = pauseStart + longSilence;
        size_t zeros = 0;
        for (size_t i = pauseStart; i < pauseEnd; ++i)
            zeros += rested.output[i] == 0.0;
        EXPECT_GT (zeros, longSilence / 2);
        EXPECT_GE (std::count (rested.resting.begin(), rested.resting.end(), true), 2);
        EXPECT_LT (largestStepAtRestsAndWakes (rested, 3 * frame), SilenceIdle::drainedLevel);
    }
}
