// The engine's pitch shifting on real speech, measured with the reference pitch tracker: the
// 16000 Hz test models that only shift the pitch, on synthetic speech they were not trained on.
// Skipped where the build did not make the models or the speech (core-only builds).

#include "engine/Larynth.h"
#include "package/Pupack.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/SptkReference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
using testsupport::fixtureDir;
using testsupport::readMono16;
} // namespace

TEST (LarynthSpeechPitch, ConvertedSpeechHasTheInputPitchTimesThePackageRatio)
{
    struct Case
    {
        const char* package;
        double ratio;
    };
    const Case cases[] = { { "voice16k_pitch050", 0.5 },
                           { "voice16k_pitch080", 0.8 },
                           { "voice16k_pitch125", 1.25 },
                           { "voice16k_pitch200", 2.0 } };
    const fs::path speech = fixtureDir() / "speech_low_16000.wav";
    for (const auto& c : cases)
        if (! fs::exists (fixtureDir() / (std::string (c.package) + ".ppc")) || ! fs::exists (speech))
            GTEST_SKIP() << "the test models or their speech were not generated in this build";
    if (! fs::exists (fs::path (testsupport::sptkFolder()) / "pitch"))
        GTEST_SKIP() << "the reference pitch tracker is not installed";

    const auto input = readMono16 (speech);
    ASSERT_GT (input.size(), size_t (2 * 16000));
    const double inputF0 = testsupport::medianF0 (input, 16000, 60, 400);
    ASSERT_GT (inputF0, 60.0);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.package);
        testsupport::CapturedDiagnostics diagnostics;
        Pupack package ((fixtureDir() / (std::string (c.package) + ".ppc")).string());
        const auto output = testsupport::convertWithEngine (package, 16000.0, input, 320);
        ASSERT_EQ (output.size(), input.size());
        EXPECT_EQ (diagnostics.countOut ("buffer underrun\n"), 0);
        EXPECT_EQ (diagnostics.countOut ("buffer overrun\n"), 0);

        // The search range follows the ratio, so the tracker is not pushed towards octave errors.
        const double outputF0 = testsupport::medianF0 (output, 16000, 60 * c.ratio, 400 * c.ratio);
        EXPECT_NEAR (outputF0 / inputF0, c.ratio, 0.03 * c.ratio)
            << "input " << inputF0 << " Hz, output " << outputF0 << " Hz";
    }
}
