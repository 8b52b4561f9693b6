/*
 * Unit tests for the Larynth engine built on identity voice packages. They cover the codes prepare
 * returns, the chain it builds from the package description and the settings, and how setters
 * clamp their values. Others cover the silent frames and fade after each build, the identity
 * model's latency and the limiter's timing. The rest require output that is the same across block
 * sizes, a second prepare and other threads. Each test sets a rate and a model, calls prepare,
 * then feeds samples through process, mostly via runInBlocks.
 */
#include "engine/Larynth.h"
#include "engine/Larynth_private.h"
#include "engine/OnsetFade.h"

#include "engine/PeakGuard.h"
#include "engine/RtvcClass.h"
#include "engine/adaptiveLimiter.h"
#include "package/EngineRateList.h"
#include "package/Pupack.h"
#include "toolkit/Delay.h"
#include "toolkit/NoiseGate.h"
#include "toolkit/PitchShifter.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/VoicePackages.h"
#include "tests/support/VoiceQuality.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
using testsupport::doubles;
using testsupport::identityGmm;
using testsupport::PackageEntries;

// Identity models at 16000 and 44100 Hz under the description.
PackageEntries modelEntries (const std::string& json) { return testsupport::identityEntries (json, { 16000, 44100 }); }

// %.17g prints a double with enough digits to read back the same value, so a pitch of 1.000001 or
// 2.01 reaches the package unrounded.
std::string description (double pitch, double volume)
{
    char text[256];
    std::snprintf (text, sizeof (text),
                   R"({"formatVersion": 2, "pitch": %.17g, "volume": %.17g, "target": "T", "narrator": "N"})", pitch,
                   volume);
    return text;
}

std::unique_ptr<Pupack> package (const PackageEntries& entries) { return testsupport::packageOf (entries); }

// The defaults give a neutral package: pitch ratio 1 and volume 1, with models at 16000 and 44100
// Hz.
std::unique_ptr<Pupack> package (double pitch = 1.0, double volume = 1.0)
{
    return package (modelEntries (description (pitch, volume)));
}

// Voiced-like test input without digital silence.
std::vector<double> speechLike (int n, double rate, unsigned seed)
{
    std::mt19937 rng (seed);
    std::normal_distribution<double> noise (0, 0.01);
    std::vector<double> x ((size_t) n);
    double phase = 0;
    for (int i = 0; i < n; ++i)
    {
        // The pitch glides between 110 and 170 Hz at 0.7 Hz. Three harmonics plus Gaussian noise
        // with a standard deviation of 0.01 make up the signal.
        double f0 = 140 + 30 * std::sin (2 * M_PI * 0.7 * i / rate);
        phase += 2 * M_PI * f0 / rate;
        x[(size_t) i] = 0.3 * std::sin (phase) + 0.15 * std::sin (2 * phase + 0.3) + 0.08 * std::sin (3 * phase)
                        + noise (rng);
    }
    return x;
}

// x is taken by value and processed in place, so the caller's input stays intact. Block sizes are
// used in turn, and the last block is cut to what is left.
std::vector<double> runInBlocks (Larynth& engine, std::vector<double> x, const std::vector<int>& blocks)
{
    size_t pos = 0, b = 0;
    while (pos < x.size())
    {
        // With sizes { 37 } and 4000 samples this gives 108 blocks of 37 and a last one of 4.
        int n = (int) std::min<size_t> ((size_t) blocks[b++ % blocks.size()], x.size() - pos);
        engine.process (x.data() + pos, n);
        pos += (size_t) n;
    }
    return x;
}
} // namespace

TEST (Larynth, PrepareResults)
{
    // Each helper starts from the valid identity entries and changes just one, so each case fails
    // for a single reason.
    auto withEntry = [] (const std::string& name, const std::string& bytes)
    {
        auto e = modelEntries (description (1.0, 1.0));
        e[name] = bytes;
        return e;
    };
    auto without = [] (const std::string& name)
    {
        auto e = modelEntries (description (1.0, 1.0));
        e.erase (name);
        return e;
    };
    std::string notAnArchive (2048, 'x');

    struct Case
    {
        const char* what;
        std::unique_ptr<Pupack> pack;
        double rate;
        int expected;
    };
    // The default packages carry only 16000 and 44100 Hz, so 48000 has no rate files. Pitch ratios
    // from 0.5 to 2 inclusive are accepted, while 0, negatives and 1e300 are rejected. A package
    // failure is reported as larynthPackageError plus the package's own code.
    Case cases[] = {
        { "ready at 16000", package(), 16000, larynthOk },
        { "ready at 44100", package(), 44100, larynthOk },
        { "no rate files for 48000", package(), 48000, larynthRateNotSupported },
        { "one rate file missing", package (without ("16000.gvpf")), 16000, larynthRateNotSupported },
        { "no dyn.win", package (without ("dyn.win")), 16000, larynthNoDeltaWindow },
        { "dyn.win too long for the converter",
          package (withEntry ("dyn.win", doubles (std::vector<double> (40, 0.1)))), 16000, larynthNoDeltaWindow },
        { "empty dyn.win", package (withEntry ("dyn.win", "")), 16000, larynthNoDeltaWindow },
        { "dyn.win of 4 bytes", package (withEntry ("dyn.win", "\x01\x02\x03\x04")), 16000, larynthNoDeltaWindow },
        { "dyn.win holding NaN", package (withEntry ("dyn.win", doubles ({ -0.5, std::nan (""), 0.5 }))), 16000,
          larynthNoDeltaWindow },
        { "dyn.win wider than the generator's delay at 16000",
          package (withEntry ("dyn.win", doubles (std::vector<double> (9, 0.1)))), 16000, larynthNoDeltaWindow },
        { "empty model file", package (withEntry ("16000.intragmm", "")), 16000, larynthModelFileMissing },
        { "model file of the wrong size", package (withEntry ("16000.gmm", identityGmm (24) + doubles ({ 1.0 }))),
          16000, larynthModelFileMissing },
        { "no data", std::make_unique<Pupack> ("/nonexistent/folder/model.ppc"), 16000, larynthNoData },
        { "not an archive", std::make_unique<Pupack> (notAnArchive.data(), notAnArchive.size(), true), 16000,
          larynthPackageError + int (pupackBadArchive) },
        { "model.json not JSON", package (withEntry ("model.json", "{ not json")), 16000,
          larynthPackageError + int (pupackBadDescription) },
        { "pitch 0.5", package (0.5), 16000, larynthOk },
        { "pitch 2", package (2.0), 16000, larynthOk },
        { "pitch above 2", package (2.01), 16000, larynthBadPitchRatio },
        { "pitch below 0.5", package (0.49), 16000, larynthBadPitchRatio },
        { "pitch 0", package (0.0), 16000, larynthBadPitchRatio },
        { "negative pitch", package (-1.25), 16000, larynthBadPitchRatio },
        { "pitch beyond float range", package (1e300), 16000, larynthBadPitchRatio },
    };
    for (auto& c : cases)
    {
        testsupport::CapturedDiagnostics diagnostics;
        Larynth engine;
        engine.setSampleRate (c.rate);
        engine.setModel (c.pack->getPrivate());
        EXPECT_EQ (engine.prepare(), c.expected) << c.what;
        // A package's failure is told by its own text, not by that of an engine code.
        if (c.expected > larynthPackageError)
        {
            EXPECT_STREQ (larynthErrorText (c.expected), pupackErrorText (c.expected - larynthPackageError)) << c.what;
        }
        // engineReady must be true exactly when prepare succeeds.
        EXPECT_EQ (engine.getPrivate().engineReady, c.expected == larynthOk) << c.what;
        if (c.expected != larynthOk)
        {
            // Not ready: blocks pass unchanged.
            std::vector<double> block (300, 0.25);
            // A block of 300 equal samples shows whether process touched anything.
            engine.process (block.data(), 300);
            EXPECT_EQ (block, std::vector<double> (300, 0.25)) << c.what;
        }
    }

    // An engine without a model prepares without error and passes blocks through unchanged.
    Larynth withoutModel;
    EXPECT_EQ (withoutModel.prepare(), larynthOk);
    std::vector<double> block (300, 0.25);
    withoutModel.process (block.data(), 300);
    EXPECT_EQ (block, std::vector<double> (300, 0.25));
}

TEST (Larynth, BuildsTheChainFromTheModelAndSettings)
{
    testsupport::CapturedDiagnostics diagnostics;
    struct Case
    {
        double pitch, volume;
        bool gate, limiter;
        bool shifter;
        double gain;
        double filterSmoothing; // only a model that lowers the pitch glides its filter
    };
    // A pitch of 1.000001 gets no shifter, while 1.25 and 0.8 do. A volume of 7 gives a gain of 5
    // and -2 a gain of 0, while 0.5 is kept. Only the lowered pitch of 0.8 sets a filter
    // smoothing.
    for (auto c : { Case { 1.0, 1.0, true, true, false, 1.0, 0.0 }, Case { 1.000001, 7.0, false, true, false, 5.0, 0.0 },
                    Case { 1.25, -2.0, true, false, true, 0.0, 0.0 },
                    Case { 0.8, 0.5, false, false, true, 0.5, Larynth_private::loweredVoiceFilterSmoothing } })
    {
        auto pack = package (c.pitch, c.volume);
        Larynth engine;
        engine.setSampleRate (16000);
        engine.setNoiseGateEnabled (c.gate);
        engine.setAdaptiveLimiterEnabled (c.limiter);
        engine.setModel (pack->getPrivate());
        ASSERT_EQ (engine.prepare(), larynthOk);
        const auto& p = engine.getPrivate();
        EXPECT_EQ (p.getNoiseGate() != nullptr, c.gate);
        EXPECT_EQ (p.getLimiter() != nullptr, c.limiter);
        EXPECT_EQ (p.getPitchShifter() != nullptr, c.shifter) << c.pitch;
        EXPECT_EQ (p.getConverter()->getGain(), c.gain) << c.volume;
        EXPECT_EQ (p.getConverter()->getFilterSmoothing(), c.filterSmoothing) << c.pitch;
        // At 16000 Hz a frame is 80 samples, which is 5 ms.
        EXPECT_EQ (p.getFrameLength(), 80);
    }
}

TEST (Larynth, SettersKeepTheirValuesInRange)
{
    testsupport::CapturedDiagnostics diagnostics;
    Larynth engine;
    auto& p = engine.getPrivate();
    // 22050 is not taken and the rate becomes 44100, while 48000 is kept.
    engine.setSampleRate (22050);
    EXPECT_EQ (p.sampleRate, 44100);
    engine.setSampleRate (48000);
    EXPECT_EQ (p.sampleRate, 48000);

    // The GV coefficient and the gate level are both held between 0 and 1.
    engine.setGvCoefficient (1.7);
    EXPECT_EQ (p.gvCoefficient, 1.0);
    engine.setGvCoefficient (-0.5);
    EXPECT_EQ (p.gvCoefficient, 0.0);

    engine.setNoiseGateLevel (1.5);
    EXPECT_EQ (p.noiseGateLevel, 1.0);
    engine.setNoiseGateLevel (-0.2);
    EXPECT_EQ (p.noiseGateLevel, 0.0);

    // A built converter takes the GV coefficient at once.
    engine.setSampleRate (16000);
    auto pack = package();
    engine.setModel (pack->getPrivate());
    ASSERT_EQ (engine.prepare(), larynthOk);
    // The converter built by prepare has taken the coefficient set last, which was clamped to 0.
    EXPECT_EQ (p.getConverter()->getGvWeight(), 0.0);
    engine.setGvCoefficient (0.3);
    EXPECT_EQ (p.getConverter()->getGvWeight(), 0.3);
    // The change is logged exactly once.
    EXPECT_EQ (diagnostics.countOut ("GV coefficient is set to 0.300000\n"), 1);
}

TEST (Larynth, GateLevelOutOfRangeIsClampedOnceNotAtEveryChunk)
{
    auto pack = package();
    Larynth engine;
    engine.setSampleRate (16000);
    engine.setModel (pack->getPrivate());
    ASSERT_EQ (engine.prepare(), larynthOk);

    testsupport::CapturedDiagnostics diagnostics;
    // A level above 1 reaches the gate as 1 after processing in chunks of 37, and no NoiseGate
    // line is logged at any chunk.
    engine.setNoiseGateLevel (1.5);
    auto x = speechLike (4000, 16000, 1);
    runInBlocks (engine, x, { 37 });
    EXPECT_EQ (engine.getPrivate().getNoiseGate()->getTriggerLevel(), 1.0);
    int gateLines = 0;
    for (const auto& line : diagnostics.outLines())
        gateLines += line.rfind ("NoiseGate:", 0) == 0;
    EXPECT_EQ (gateLines, 0);

    // A level within range reaches the gate unchanged.
    engine.setNoiseGateLevel (0.02);
    runInBlocks (engine, x, { 37 });
    EXPECT_EQ (engine.getPrivate().getNoiseGate()->getTriggerLevel(), 0.02);
}

TEST (Larynth, EveryBuildStartsWith25SilentFrames)
{
    for (double rate : { 16000.0, 44100.0 })
    {
        testsupport::CapturedDiagnostics diagnostics;
        auto pack = package (1.25);
        Larynth engine;
        engine.setSampleRate (rate);
        engine.setModel (pack->getPrivate());
        // A frame is 80 samples at 16000 Hz and 221 at 44100.
        const int frame = rate == 16000 ? 80 : 221;
        auto x = speechLike (40 * frame, rate, 2);
        for (int build = 0; build < 2; ++build)
        {
            // The same engine is built twice. Each prepare logs the 25 silent frames again, so the
            // count becomes build + 1.
            ASSERT_EQ (engine.prepare(), larynthOk);
            EXPECT_EQ (diagnostics.countOut ("mSilence = 25\n"), build + 1);
            auto y = runInBlocks (engine, x, { frame });
            // One frame of latency, then the 25 silenced frames.
            for (int i = 0; i < 26 * frame; ++i)
                ASSERT_EQ (y[(size_t) i], 0.0) << rate << " build " << build << " at " << i;
            // Sound follows within the chain's own latency (the limiter alone adds 441 samples),
            // rising from zero instead of starting with a step.
            double energy = 0;
            // The six frames after the silence, 26 to 31, must carry sound.
            for (size_t i = 26 * (size_t) frame; i < 32 * (size_t) frame; ++i)
                energy += y[i] * y[i];
            EXPECT_GT (energy, 0.0) << rate;
            // onsetStep bounds the jump at the start of the sound.
            EXPECT_LE (testsupport::onsetStep (y), 0.02) << rate;
        }
    }
}

TEST (Larynth, AThousandSamplesAt44100LeaveAPartFrame)
{
    testsupport::CapturedDiagnostics diagnostics;
    auto pack = package();
    Larynth engine;
    engine.setModel (pack->getPrivate());
    // No rate is set, so the engine runs at 44100 Hz with frames of 221 samples.
    ASSERT_EQ (engine.prepare(), larynthOk);
    auto x = speechLike (1000, 44100, 3);
    engine.process (x.data(), 1000);
    // 1000 samples are 4 whole frames of 221, which is 884, plus 116 left over. The 4 frames use 4
    // of the 25 silent frames.
    EXPECT_EQ (engine.getPrivate().getFill(), 116);
    EXPECT_EQ (engine.getPrivate().getSilentFrames(), 25 - 4);
}

TEST (Larynth, IdentityModelGivesTheInputDelayed)
{
    // Without gate and limiter the identity model leaves only the latency of the front end
    // (one frame) and of the converter.
    testsupport::CapturedDiagnostics diagnostics;
    auto pack = package();
    Larynth engine;
    engine.setSampleRate (16000);
    engine.setNoiseGateEnabled (false);
    engine.setAdaptiveLimiterEnabled (false);
    engine.setModel (pack->getPrivate());
    ASSERT_EQ (engine.prepare(), larynthOk);

    const int frame = 80;
    auto x = speechLike (16000, 16000, 4);
    auto y = runInBlocks (engine, x, { 100 });

    // Find the delay after the silence and the fade that follows it, then compare everything.
    const int faded = 26 * frame + (int) std::lround (OnsetFade::fadeSeconds * 16000);
    int latency = -1;
    // Each delay d up to 40 frames is tried on 200 samples, and the first that matches within 1e-9
    // is kept.
    for (int d = 0; d < 40 * frame && latency < 0; ++d)
    {
        bool match = true;
        for (int i = faded; i < faded + 200 && match; ++i)
            match = std::abs (y[(size_t) i] - x[(size_t) (i - d)]) < 1e-9;
        if (match)
            latency = d;
    }
    // The latency must include at least the front end's frame.
    ASSERT_GE (latency, frame);
    // From there on every output sample must equal the input delayed by that latency.
    for (size_t i = (size_t) faded; i < y.size(); ++i)
        ASSERT_NEAR (y[i], x[i - (size_t) latency], 1e-9) << i;
}

TEST (Larynth, TheLimiterKeepsTheOnsetOfSpeechAfterAPauseAtEveryRate)
{
    // The limiter scales the converted voice by its energy against the dry reference's: a
    // reference that comes later than the converted voice holds the first words down.
    testsupport::CapturedDiagnostics diagnostics;
    // This package adds models at 48000 Hz so that every rate in engine_rates::rates can be
    // prepared.
    auto pack = package (testsupport::identityEntries (description (1.0, 1.0), { 16000, 44100, 48000 }));
    for (int rate : engine_rates::rates)
    {
        SCOPED_TRACE (rate);
        // A tone, a pause long enough for the engine to rest, and the tone again. The first tone
        // takes the fade that follows every build.
        const int tone = rate / 4, pause = rate / 2;
        std::vector<double> x ((size_t) (2 * tone + 2 * pause), 0.0);
        for (int start : { 0, tone + pause })
            for (int i = 0; i < tone; ++i)
                x[(size_t) (start + i)] = 0.3 * std::sin (2 * M_PI * 220.0 * (i + 1) / rate);

        struct Run
        {
            std::vector<double> y;
            int frameLength, referenceDelay, limiterDelay;
        };
        auto convert = [&] (bool limiter)
        {
            Larynth engine;
            engine.setSampleRate (rate);
            engine.setNoiseGateEnabled (false);
            engine.setAdaptiveLimiterEnabled (limiter);
            engine.setModel (pack->getPrivate());
            EXPECT_EQ (engine.prepare(), larynthOk);
            const auto& p = engine.getPrivate();
            // The frame length is used as the block size. The delays are read only when the
            // limiter is part of the chain.
            Run run { runInBlocks (engine, x, { p.getFrameLength() }), p.getFrameLength(), 0, 0 };
            if (limiter)
            {
                run.referenceDelay = p.getReferenceDelay()->getLength();
                // The limiter's delay is its fixed lag plus the peak guard's lookahead.
                run.limiterDelay = adaptiveLimiter::lag + p.getPeakGuard()->getLookahead();
            }
            return run;
        };
        const Run off = convert (false), on = convert (true);

        // Finds the first sample above 1e-3 after the first tone and pause, which is the start of
        // the second tone.
        auto onsetAfterPause = [tone, pause] (const std::vector<double>& v)
        {
            auto from = v.begin() + tone + pause;
            return (int) (std::find_if (from, v.end(), [] (double s) { return std::abs (s) > 1e-3; }) - v.begin());
        };
        const int inputOnset = onsetAfterPause (x), offOnset = onsetAfterPause (off.y),
                  onOnset = onsetAfterPause (on.y);
        // The second tone must come out without the limiter.
        ASSERT_LT (offOnset, (int) off.y.size());

        // The identity model gives the input back after the front end's frame and the
        // converter's latency; the reference must wait exactly as long.
        EXPECT_EQ (on.referenceDelay, offOnset - inputOnset - off.frameLength);
        // With the limiter the voice starts only the limiter's own delay later, at full level.
        EXPECT_NEAR (onOnset, offOnset + on.limiterDelay, 2);
        // Returns the energy in dB over 100 ms from a start sample. The 1e-30 floor keeps log10
        // finite on silence.
        auto energyDb = [rate] (const std::vector<double>& v, int from)
        {
            double e = 1e-30;
            for (int i = from; i < from + rate / 10; ++i)
                e += v[(size_t) i] * v[(size_t) i];
            return 10 * std::log10 (e);
        };
        // The first 100 ms with the limiter must be within 1 dB of the same span without it,
        // shifted by the limiter's delay.
        EXPECT_NEAR (energyDb (on.y, offOnset + on.limiterDelay), energyDb (off.y, offOnset), 1.0);
    }
}

TEST (Larynth, OnlySpeechUnderWayAtTheBuildFadesIn)
{
    // A build fades in the speech already under way when its silence ends. A first word after
    // quiet input rises on its own: it comes out whole, with the limiter (which holds the
    // converter's faint noise for silence at zero, so that nothing comes out before the word) and
    // without.
    testsupport::CapturedDiagnostics diagnostics;
    auto pack = package (testsupport::identityEntries (description (1.0, 1.0), { 16000, 44100, 48000 }));
    struct Case
    {
        const char* what;
        bool limiter;
        double quietSeconds; // from the build to the tone
        bool faded;
    };
    // A quietSeconds of 0 puts the tone right at the build, so it is under way when the silence
    // ends and must fade in. With 0.6 s of zeros the silence ends first, and the tone must start
    // at full level.
    const Case cases[] = {
        { "a tone under way at the build, limiter on", true, 0.0, true },
        { "a tone under way at the build, limiter off", false, 0.0, true },
        { "a first tone after quiet, limiter on", true, 0.6, false },
        { "a first tone after quiet, limiter off", false, 0.6, false },
    };
    for (int rate : engine_rates::rates)
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (rate) + ": " + c.what);
            Larynth engine;
            engine.setSampleRate (rate);
            engine.setNoiseGateEnabled (false);
            engine.setAdaptiveLimiterEnabled (c.limiter);
            engine.setModel (pack->getPrivate());
            ASSERT_EQ (engine.prepare(), larynthOk);

            // The tone lasts one second after the quiet part.
            const int quiet = (int) (c.quietSeconds * rate), tone = rate;
            std::vector<double> x ((size_t) (quiet + tone), 0.0);
            for (int i = 0; i < tone; ++i)
                x[(size_t) (quiet + i)] = 0.3 * std::sin (2 * M_PI * 220.0 * (i + 1) / rate);
            const auto y = runInBlocks (engine, x, { engine.getPrivate().getFrameLength() });

            // The tone as it comes out after its onset, against the same tone 100 ms later.
            const auto onset = (int) (std::find_if (y.begin() + quiet, y.end(), [] (double s) { return std::abs (s) > 1e-3; })
                                      - y.begin());
            // The onset plus 200 ms must lie inside the output, leaving room for two spans of 100
            // ms.
            ASSERT_LT (onset + rate / 5, (int) y.size()) << "the tone did not come out";
            auto energyDb = [&] (int from)
            {
                double e = 1e-30;
                for (int i = from; i < from + rate / 10; ++i)
                    e += y[(size_t) i] * y[(size_t) i];
                return 10 * std::log10 (e);
            };
            // This is negative when the first 100 ms after the onset is quieter than the next 100
            // ms. Below -1 dB counts as a fade, above -0.5 dB as none.
            const double firstAgainstNext = energyDb (onset) - energyDb (onset + rate / 10);
            if (c.faded)
                EXPECT_LT (firstAgainstNext, -1.0) << "the speech under way at the build started with a step";
            else
                EXPECT_GT (firstAgainstNext, -0.5) << "the first word after quiet was faded";
        }
}

TEST (Larynth, OutputDoesNotDependOnBlockSizes)
{
    testsupport::CapturedDiagnostics diagnostics;
    auto pack = package (1.25);
    const double rate = 44100;
    // The input is half a second at 44100 Hz, and with no rate set the engine also runs at 44100.
    auto x = speechLike ((int) rate / 2, rate, 5);

    // The seed is fixed for 400 block sizes from 1 to 600, which runInBlocks uses in turn.
    std::mt19937 rng (8);
    std::uniform_int_distribution<int> size (1, 600);
    std::vector<int> randomSizes (400);
    for (auto& s : randomSizes)
        s = size (rng);

    std::vector<double> reference;
    // Whole frames of 221, single samples, 7, 1000 and the random sizes must all give output equal
    // to the first run, sample for sample.
    for (const auto& blocks : { std::vector<int> { 221 }, std::vector<int> { 1 }, std::vector<int> { 7 },
                                std::vector<int> { 1000 }, randomSizes })
    {
        Larynth engine;
        engine.setModel (pack->getPrivate());
        ASSERT_EQ (engine.prepare(), larynthOk);
        auto y = runInBlocks (engine, x, blocks);
        if (reference.empty())
            reference = y;
        else
            EXPECT_EQ (y, reference) << "blocks of " << blocks[0];
    }
}

TEST (Larynth, PreparingAgainGivesWhatAFreshEngineGives)
{
    testsupport::CapturedDiagnostics diagnostics;
    auto pack = package (0.8);
    auto first = speechLike (12000, 16000, 6), second = speechLike (12000, 16000, 7);

    Larynth used;
    used.setSampleRate (16000);
    used.setModel (pack->getPrivate());
    ASSERT_EQ (used.prepare(), larynthOk);
    runInBlocks (used, first, { 93 });
    // The engine is prepared a second time after it has processed the first input.
    ASSERT_EQ (used.prepare(), larynthOk);

    Larynth fresh;
    fresh.setSampleRate (16000);
    fresh.setModel (pack->getPrivate());
    ASSERT_EQ (fresh.prepare(), larynthOk);

    // Both engines get the same second input in blocks of 93. The second prepare must clear all
    // state the first input left behind.
    EXPECT_EQ (runInBlocks (used, second, { 93 }), runInBlocks (fresh, second, { 93 }));
}

TEST (Larynth, EnginesOnTwoThreadsMatchTheirSerialRuns)
{
    testsupport::CapturedDiagnostics diagnostics;
    auto packA = package (1.25), packB = package (0.8);
    auto x = speechLike (16000, 16000, 9);

    auto convert = [&x] (Pupack& pack)
    {
        Larynth engine;
        engine.setSampleRate (16000);
        engine.setModel (pack.getPrivate());
        EXPECT_EQ (engine.prepare(), larynthOk);
        return runInBlocks (engine, x, { 80 });
    };
    // Serial runs come first and give the reference output for each package.
    auto serialA = convert (*packA), serialB = convert (*packB);

    std::vector<double> parallelA, parallelB;
    // The two packages' engines run at the same time, each on its own thread. The results must
    // match the serial runs exactly.
    std::thread a ([&] { parallelA = convert (*packA); });
    std::thread b ([&] { parallelB = convert (*packB); });
    a.join();
    b.join();
    EXPECT_EQ (parallelA, serialA);
    EXPECT_EQ (parallelB, serialB);
}
