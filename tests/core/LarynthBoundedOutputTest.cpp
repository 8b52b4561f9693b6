// The engine's output stays bounded for input no model was made for: speech brought to the
// engine rate the way the conversion tool does it, noise, a sweep, and absurd single samples.
// Skipped where the build made no built-in packages (core-only builds).

#include "engine/Larynth.h"
#include "package/Pupack.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/SptkReference.h"

#include <gtest/gtest.h>
#include <samplerate.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
constexpr double engineRate = 44100;
// The package is looked for in the build tree, and the test is skipped when it is absent.
const fs::path package = fs::path (PARLUNE_BINARY_DIR) / "resources" / "packages" / "kestrel_lo.ppc";

// A sentence from espeak-ng at the rate given, as float samples (normalised to -6 dB, with half a
// second of silence before and one after); empty with a failure when the tools fail.
std::vector<double> speechAt (int rate)
{
    testsupport::TempFolder folder;
    const auto wav = folder.path / "t.wav", raw = folder.path / "t.f32";
    // espeak-ng writes the sentence as WAV. sox then turns it into raw 32-bit floats at the given
    // rate, normalises it and pads it with silence.
    const std::string command =
        "espeak-ng -v en-us+m5 -p 30 -s 150 -w '" + wav.string()
        + "' 'The museum opens at nine, but the guards arrive an hour earlier to check every window. Could you "
          "carry these heavy boxes upstairs before the rain begins?' && sox '"
        + wav.string() + "' -t f32 -r " + std::to_string (rate) + " '" + raw.string() + "' norm -6 pad 0.5 1.0";
    EXPECT_EQ (std::system (command.c_str()), 0) << command;
    return testsupport::readFloats (raw);
}

// To the engine rate as the conversion tool resamples (libsamplerate, medium quality).
std::vector<double> toEngineRate (const std::vector<double>& x, int rate)
{
    // The output buffer holds the input length scaled by the rate ratio plus 16 samples of slack.
    // Only output_frames_gen of it is returned.
    std::vector<float> in (x.begin(), x.end()), out ((size_t) ((double) x.size() * engineRate / rate) + 16);
    SRC_DATA data {};
    data.data_in = in.data();
    data.data_out = out.data();
    data.input_frames = (long) in.size();
    data.output_frames = (long) out.size();
    data.src_ratio = engineRate / rate;
    data.end_of_input = 1;
    // src_simple converts the whole mono signal in one call, with end_of_input set so the
    // converter flushes its tail.
    EXPECT_EQ (src_simple (&data, SRC_SINC_MEDIUM_QUALITY, 1), 0);
    return std::vector<double> (out.begin(), out.begin() + data.output_frames_gen);
}

std::vector<double> speech (int rate) { return toEngineRate (speechAt (rate), rate); }

std::vector<double> whiteNoise()
{
    // The seed is fixed, so each run gets the same five seconds of noise between -0.5 and 0.5.
    std::mt19937 rng (12);
    std::uniform_real_distribution<double> u (-0.5, 0.5);
    std::vector<double> x (5 * (size_t) engineRate);
    for (auto& v : x)
        v = u (rng);
    return x;
}

// 50 Hz to 20 kHz in five seconds.
std::vector<double> sweep()
{
    std::vector<double> x (5 * (size_t) engineRate);
    double phase = 0;
    for (size_t i = 0; i < x.size(); ++i)
    {
        // The phase accumulates the instantaneous frequency, which rises linearly from 50 Hz at
        // sample 0 to just under 20 kHz at the last sample. Integrating it keeps the tone
        // continuous instead of jumping.
        phase += 2 * M_PI * (50.0 + 19950.0 * (double) i / (double) x.size()) / engineRate;
        x[i] = 0.5 * std::sin (phase);
    }
    return x;
}

std::vector<double> withSampleAtTwoSeconds (std::vector<double> x, double value)
{
    // Overwrites the sample two seconds in, index 88200 at 44100 Hz.
    x[2 * (size_t) engineRate] = value;
    return x;
}

std::vector<double> withNaNEvery100th (std::vector<double> x)
{
    for (size_t i = 0; i < x.size(); i += 100)
        x[i] = std::numeric_limits<double>::quiet_NaN();
    return x;
}

// Over the samples a signal can hold.
double rms (const std::vector<double>& x)
{
    double sum = 0;
    int count = 0;
    for (double v : x)
        if (std::fabs (v) <= 8.0)
        {
            sum += v * v;
            ++count;
        }
    return std::sqrt (sum / std::max (count, 1));
}

struct Case
{
    const char* name;
    std::vector<double> (*input)();
    // Whether the test turns the adaptive limiter on; only the case with the 1e30 sample does.
    bool limiter;
};

const Case cases[] = {
    { "Speech48000", [] { return speech (48000); }, false },
    { "Speech16000", [] { return speech (16000); }, false },
    { "WhiteNoise", whiteNoise, false },
    { "SineSweep", sweep, false },
    { "SpeechWithOneHugeSample", [] { return withSampleAtTwoSeconds (speech (48000), 1e30); }, true },
    { "SpeechWithOneSampleOf100", [] { return withSampleAtTwoSeconds (speech (48000), 100.0); }, false },
    { "SpeechWithNaNEvery100thSample", [] { return withNaNEvery100th (speech (48000)); }, false },
};

// Lets gtest print a case by its name in failure messages.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

class LarynthBoundedOutput : public testing::TestWithParam<Case>
{
};
} // namespace

TEST_P (LarynthBoundedOutput, PeakStaysBelow8AndTheVoiceComesThrough)
{
    if (! fs::exists (package))
        GTEST_SKIP() << "the built-in packages were not generated in this build";
    const Case& c = GetParam();
    const auto input = c.input();
    // The input must be longer than one second, so a tool or resampling failure that yields little
    // or nothing stops the test here.
    ASSERT_GT (input.size(), (size_t) engineRate);

    testsupport::CapturedDiagnostics lines;
    Pupack model (package.string());
    Larynth engine;
    engine.setModel (model.getPrivate());
    engine.setSampleRate (engineRate);
    engine.setAdaptiveLimiterEnabled (c.limiter);
    ASSERT_EQ (engine.prepare(), 0);
    auto output = input;
    // The signal is processed in place in blocks of 512 samples, the last one shorter.
    for (size_t start = 0; start < output.size(); start += 512)
        engine.process (output.data() + start, (int) std::min<size_t> (512, output.size() - start));

    double peak = 0;
    size_t at = 0;
    for (size_t i = 0; i < output.size(); ++i)
    {
        // Finiteness is checked first, since a NaN would fail both peak comparisons and go
        // unnoticed in the search.
        ASSERT_TRUE (std::isfinite (output[i])) << "sample " << i;
        if (std::fabs (output[i]) > peak)
        {
            peak = std::fabs (output[i]);
            at = i;
        }
    }
    EXPECT_LT (peak, 8.0) << "at " << (double) at / engineRate << " s";
    // The voice must come through with at least a quarter of the input's RMS, both measured by rms
    // over samples within plus or minus 8.
    EXPECT_GT (rms (output), 0.25 * rms (input)) << "the output is nearly silent";
}

INSTANTIATE_TEST_SUITE_P (Inputs, LarynthBoundedOutput, testing::ValuesIn (cases),
                          [] (const testing::TestParamInfo<Case>& info) { return std::string (info.param.name); });
