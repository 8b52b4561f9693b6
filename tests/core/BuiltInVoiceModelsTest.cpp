// The generated voice models: the built-in packages, the 16000 Hz test model and the generator's
// reproducibility. Skipped where the build did not make them (core-only builds).

#include "engine/EngineRates.h"
#include "engine/Larynth.h"
#include "engine/ModelFileBuffer.h"
#include "engine/RtvcClass.h"
#include "package/Pupack.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/EnvelopeScale.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/VoiceQuality.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// Every generated artifact these tests use is looked up under PARLUNE_BINARY_DIR.
const fs::path binaryDir = PARLUNE_BINARY_DIR;
const fs::path packageList = binaryDir / "resources" / "packages" / "packages.txt";
const fs::path generator = binaryDir / "tools" / "parlune_voice_models";
using testsupport::fixtureDir;
using testsupport::speechFixture;

// Takes one package path from each non-empty line of the list; if the list cannot be opened, the
// result is an empty vector.
std::vector<fs::path> builtInPackages()
{
    std::vector<fs::path> paths;
    std::ifstream in (packageList);
    for (std::string line; std::getline (in, line);)
        if (! line.empty())
            paths.emplace_back (line);
    return paths;
}

bool allExist (const std::vector<fs::path>& paths)
{
    for (const auto& p : paths)
        if (! fs::exists (p))
            return false;
    // An empty list counts as not generated, so the tests skip instead of passing over zero
    // packages.
    return ! paths.empty();
}

// Reads in two passes: a call with a null buffer asks for the size, and a second call fills a
// buffer of that size. An unknown entry or a nonzero status from either call gives an empty
// vector, and a negative size is clamped to zero.
std::vector<unsigned char> readEntry (Pupack_private& p, const std::string& name)
{
    int size = 0;
    const int index = p.findEntry (name);
    if (index < 0 || p.readEntry (index, nullptr, 0, size) != 0)
        return {};
    std::vector<unsigned char> bytes (size_t (std::max (size, 0)));
    if (p.readEntry (index, bytes.data(), bytes.size(), size) != 0)
        return {};
    return bytes;
}

// Width and height from a PNG's header, 0 when it is not a PNG.
std::pair<int, int> pngSize (const std::vector<unsigned char>& png)
{
    static const unsigned char signature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    // Needs at least 24 bytes: the PNG signature, the IHDR chunk type at offset 12, then width and
    // height as big-endian 32-bit values at offsets 16 and 20.
    if (png.size() < 24 || std::memcmp (png.data(), signature, 8) != 0 || std::memcmp (png.data() + 12, "IHDR", 4) != 0)
        return { 0, 0 };
    auto be32 = [&] (size_t o) { return int (png[o] << 24 | png[o + 1] << 16 | png[o + 2] << 8 | png[o + 3]); };
    return { be32 (16), be32 (20) };
}

using EngineRate = engine_rates::RateParameters;
// Dereferenced during static initialisation, so both rates must be in the engine's table.
const EngineRate& row16000 = *engine_rates::find (16000);
const EngineRate& row44100 = *engine_rates::find (44100);

// A converter loaded with the package's model for one rate; null with a failure recorded.
std::unique_ptr<RTVC_CLASS> loadConverter (Pupack_private& p, const EngineRate& row, int& mixtures)
{
    // A dyn.win that is not 24 bytes is recorded as a failure, but loading goes on.
    const auto window = readEntry (p, "dyn.win");
    EXPECT_EQ (window.size(), 24u);
    ModelFileBuffer dynWin, gmm, intra, diff, gv;
    dynWin.wrap (window.data(), int (window.size()));
    // Loads each model part for the row's rate by its extension. The first part that fails to load
    // ends the function with null.
    for (auto [buffer, ext] :
         { std::pair { &gmm, ".gmm" }, { &intra, ".intragmm" }, { &diff, ".diffgmm" }, { &gv, ".gvpf" } })
        if (buffer->load (p, row.rate, ext) != 0)
        {
            ADD_FAILURE() << "cannot read " << ext;
            return nullptr;
        }
    // Built from the row's rate parameters plus the shared hop length; setModel then gets the four
    // loaded parts and must return 0.
    auto converter = std::make_unique<RTVC_CLASS> (row.rate, row.frameMs, engine_rates::hopMs, row.fftLength, row.order,
                                                   row.mlpgDelay, row.alpha, dynWin.data);
    const int result = converter->setModel (gmm.data, intra.data, diff.data, gv.data);
    EXPECT_EQ (result, 0);
    if (result != 0)
        return nullptr;
    // The mixture count comes from the gmm size: at order 24, a length of 11568 is divided by 8 *
    // 241 = 1928 to give 6 mixtures.
    mixtures = gmm.length / int (8 * (1 + 10 * row.order));
    return converter;
}

// Every output sample from the start on is finite, and the output's energy there is within
// 6 dB of the input's.
testing::AssertionResult levelKept (const std::vector<double>& input, const std::vector<double>& output, size_t start)
{
    // Sums both energies only from start on, so the converter's start-up latency does not count.
    double in = 0.0, out = 0.0;
    for (size_t i = start; i < output.size(); ++i)
    {
        if (! std::isfinite (output[i]))
            return testing::AssertionFailure() << "output sample " << i << " is " << output[i];
        in += input[i] * input[i];
        out += output[i] * output[i];
    }
    // If the input energy is zero, out / in is infinite or NaN; the negated comparison makes
    // either of these a failure.
    const double changeDb = 10.0 * std::log10 (out / in);
    if (! (std::fabs (changeDb) < 6.0))
        return testing::AssertionFailure() << "the level changed by " << changeDb << " dB";
    return testing::AssertionSuccess();
}

// Runs a signal through the converter, hop by hop.
std::vector<double> convert (RTVC_CLASS& converter, const std::vector<double>& in)
{
    std::vector<double> out;
    // Only whole hops are converted, so a trailing partial hop is dropped and the output can be
    // shorter than the input. Each pushFrame is followed by exactly hop popSample calls.
    const size_t hop = size_t (converter.shiftl);
    for (size_t start = 0; start + hop <= in.size(); start += hop)
    {
        converter.pushFrame (in.data() + start);
        for (size_t i = 0; i < hop; ++i)
            out.push_back (converter.popSample());
    }
    return out;
}

// Maps each file name in the folder to its full bytes, so that two folders can be compared byte
// for byte.
std::map<std::string, std::string> folderContents (const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator (folder))
    {
        std::ifstream in (entry.path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        files[entry.path().filename().string()] = bytes.str();
    }
    return files;
}
} // namespace

TEST (BuiltInVoiceModels, EighteenPackagesOpenAsFormat3At44100WithTextsAndBothImages)
{
    const auto paths = builtInPackages();
    if (! allExist (paths))
        GTEST_SKIP() << "the built-in packages were not generated in this build";
    ASSERT_EQ (paths.size(), 18u);

    std::set<std::string> identities, targets, narrators;
    std::map<std::string, int> narratorsPerTarget;
    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.string());
        const std::string base = path.stem().string();
        // A package's file name must be non-empty and must not start with a digit.
        EXPECT_FALSE (base.empty() || std::isdigit ((unsigned char) base[0]));

        Pupack package (path.string());
        Pupack_private& p = *package.getPrivate();
        ASSERT_EQ (p.getError(), 0);
        EXPECT_EQ (p.getFormatVersion(), 3.0);
        EXPECT_EQ (p.getSupportedRates(), std::vector<double> { 44100.0 });
        EXPECT_GE (p.getPitch(), 0.6);
        EXPECT_LE (p.getPitch(), 1.8);
        EXPECT_GT (p.getVolume(), 0.0);
        EXPECT_LE (p.getVolume(), 5.0);

        const std::string target = p.getTargetIdentifier(), narrator = p.getNarratorIdentifier();
        // rfind with position 0 only matches at the start, so this checks that the base name
        // begins with the target identifier.
        EXPECT_EQ (base.rfind (target, 0), 0u) << "file name starts with the target identifier";
        // insert reports false for a duplicate, so every package identifier must be unique.
        EXPECT_TRUE (identities.insert (package.getIdentifier()).second);
        targets.insert (target);
        narrators.insert (narrator);
        ++narratorsPerTarget[target];

        for (const char* key : { "title", "target", "narrator", "description" })
        {
            const std::string en = p.getLocalizedString (key, nullptr);
            EXPECT_FALSE (en.empty()) << key;
            for (const char* language : { "ja", "zh" })
            {
                const std::string local = p.getLocalizedString (key, language);
                EXPECT_FALSE (local.empty()) << key << " " << language;
                // Every key except target must differ from English in both languages. A localized
                // target may equal English only when its first byte is below 0x80.
                if (std::string (key) != "target" || (unsigned char) local[0] >= 0x80)
                {
                    EXPECT_NE (local, en) << key << " " << language << " is not translated";
                }
            }
        }

        for (int size : { 256, 512 })
        {
            int bytes = 0;
            // Uses the same two-pass size query as readEntry, here for the 256- and 512-pixel
            // images, each of which must be square.
            ASSERT_EQ (p.readImage (nullptr, 0, bytes, size), 0);
            std::vector<unsigned char> png (static_cast<size_t> (bytes));
            ASSERT_EQ (p.readImage (png.data(), png.size(), bytes, size), 0);
            EXPECT_EQ (pngSize (png), std::make_pair (size, size));
        }
    }
    // 9 targets times 2 narrators gives the 18 packages, with each target paired with both
    // narrators.
    EXPECT_EQ (targets.size(), 9u);
    EXPECT_EQ (narrators.size(), 2u);
    for (const auto& [target, count] : narratorsPerTarget)
        EXPECT_EQ (count, 2) << target;
}

TEST (BuiltInVoiceModels, EveryPackageGivesAVoiceItNeverHeardItsDesignedFormantScaleAndPitchWithinFullScale)
{
    const auto paths = builtInPackages();
    if (! allExist (paths) || ! fs::exists (speechFixture ("low", 44100))
        || ! fs::exists (speechFixture ("high", 44100)))
        GTEST_SKIP() << "the built-in packages or the test speech were not generated in this build";
    // Holds the engine's diagnostic lines for the length of the test, away from its output.
    testsupport::CapturedDiagnostics quiet;

    // One voice per narrator that the generator never used: its long-term envelope, the voice
    // peaking at -1 dBFS, and that hot voice from just before its loudest part (so that the
    // engine's start-up silence ends in speech).
    struct Voice
    {
        std::vector<double> speech, hot, onset;
        testsupport::LongTermEnvelope envelope;
    };
    std::map<std::string, Voice> voices;
    for (const char* narrator : { "low", "high" })
    {
        Voice& v = voices[narrator];
        v.speech = testsupport::readMono16 (speechFixture (narrator, 44100));
        ASSERT_GT (v.speech.size(), size_t (3 * 44100));
        v.envelope = testsupport::longTermEnvelope (v.speech, 44100);
        v.hot = v.speech;
        // Scales the speech so that its peak becomes 10^(-1/20), about 0.891, which is -1 dBFS.
        const double gain = std::pow (10.0, -1.0 / 20.0) / testsupport::peakOf (v.speech);
        for (double& x : v.hot)
            x *= gain;
        size_t loudest = 0;
        for (size_t i = 0; i < v.hot.size(); ++i)
            loudest = std::fabs (v.hot[i]) > std::fabs (v.hot[loudest]) ? i : loudest;
        // The onset starts 4410 samples (0.1 s) before the loudest sample, clamped at 0, and runs
        // for at most 22050 samples (0.5 s).
        const size_t from = loudest > 4410 ? loudest - 4410 : 0;
        v.onset.assign (v.hot.begin() + long (from), v.hot.begin() + long (std::min (v.hot.size(), from + 22050)));
    }

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.string());
        Pupack package (path.string());
        Pupack_private& p = *package.getPrivate();
        int mixtures = 0;
        ASSERT_NE (loadConverter (p, row44100, mixtures), nullptr);
        // Each package must have either 32 or 128 mixtures.
        EXPECT_TRUE (mixtures == 32 || mixtures == 128) << mixtures;
        const auto& json = p.getModelJson();
        ASSERT_TRUE (json.contains ("formantScale") && json.get ("formantScale").is<double>());
        const double designed = json.get ("formantScale").get<double>();

        const std::string narrator = p.getNarratorIdentifier();
        const Voice& own = voices[narrator];
        // The voice of the narrator that this package was not made from.
        const Voice& other = voices[narrator == "low" ? "high" : "low"];
        const auto output = testsupport::convertWithEngine (package, 44100.0, own.speech, 512);
        ASSERT_EQ (output.size(), own.speech.size());
        const auto converted = testsupport::longTermEnvelope (output, 44100);
        // voice_bench holds the median over seven voices to 0.04; one voice alone strays a little
        // further.
        EXPECT_NEAR (testsupport::envelopeScale (own.envelope, converted), designed, 0.05);

        // The pitch is the package's ratio, whatever the formants do.
        std::vector<double> inputF0 = own.envelope.f0, outputF0 = converted.f0;
        ASSERT_FALSE (inputF0.empty() || outputF0.empty());
        // nth_element puts the median at the middle index without a full sort. The ratio of the
        // medians must match the pitch within 3%: a pitch of 0.8 allows 0.776 to 0.824.
        std::nth_element (inputF0.begin(), inputF0.begin() + long (inputF0.size() / 2), inputF0.end());
        std::nth_element (outputF0.begin(), outputF0.begin() + long (outputF0.size() / 2), outputF0.end());
        EXPECT_NEAR (outputF0[outputF0.size() / 2] / inputF0[inputF0.size() / 2], p.getPitch(), 0.03 * p.getPitch());

        // Hot speech of either range stays within full scale.
        EXPECT_LE (testsupport::peakOf (testsupport::convertWithEngine (package, 44100.0, own.hot, 512)), 1.0);
        const auto otherHot = testsupport::convertWithEngine (package, 44100.0, other.hot, 512);
        EXPECT_LE (testsupport::peakOf (otherHot), 1.0);
        // A speaker of the other range gets near the designed formants too (the limiter leaves the
        // envelope's shape alone, so the hot conversion serves).
        EXPECT_NEAR (testsupport::envelopeScale (other.envelope, testsupport::longTermEnvelope (otherHot, 44100)),
                     designed, 0.10)
            << "the other range's voice";

        // Speech under way when the engine is built starts without a step.
        EXPECT_LE (testsupport::onsetStep (testsupport::convertWithEngine (package, 44100.0, own.onset, 512)), 0.02);
    }
}

// A lowered voice's first harmonics carry what a pitch tracker hears as voicing; a model that
// cuts them (a brighter tilt falling below 1 kHz, a formant raise read from under the first
// formant) leaves a tenth of the speaker's voiced frames unvoiced.
TEST (BuiltInVoiceModels, PackagesThatLowerThePitchKeepTheSpeakersVoicedFrames)
{
    const auto paths = builtInPackages();
    if (! allExist (paths) || ! fs::exists (speechFixture ("low", 44100))
        || ! fs::exists (speechFixture ("high", 44100)))
        GTEST_SKIP() << "the built-in packages or the test speech were not generated in this build";
    if (! fs::exists (fs::path (testsupport::sptkFolder()) / "pitch"))
        GTEST_SKIP() << "the reference pitch tracker is not installed";
    testsupport::CapturedDiagnostics quiet;
    using testsupport::PitchTracker;
    constexpr double lowHz = 50.0, highHz = 500.0;

    std::map<std::string, std::pair<std::vector<double>, std::vector<double>>> voices; // speech, RAPT track
    for (const char* narrator : { "low", "high" })
    {
        auto speech = testsupport::readMono16 (speechFixture (narrator, 44100));
        auto f0 = testsupport::pitchTrack (speech, 44100, PitchTracker::rapt, lowHz, highHz);
        ASSERT_FALSE (f0.empty());
        voices[narrator] = { std::move (speech), std::move (f0) };
    }
    for (const auto& path : paths)
    {
        Pupack package (path.string());
        Pupack_private& p = *package.getPrivate();
        const double ratio = p.getPitch();
        // Only packages that lower the pitch are checked here.
        if (ratio >= 1.0)
            continue;
        SCOPED_TRACE (path.string());
        const auto& [speech, f0] = voices[p.getNarratorIdentifier()];
        const auto output = testsupport::convertWithEngine (package, 44100.0, speech, 512);
        // The tracker's search range is scaled by the ratio so that the lowered voice stays inside
        // it; a ratio of 0.5 searches 25 to 250 Hz.
        const auto outputF0 = testsupport::pitchTrack (output, 44100, PitchTracker::rapt, lowHz * ratio,
                                                       highHz * ratio);
        // latencyFrames shifts the output's track so that it lines up with the input's before the
        // voicing is compared.
        const double kept = testsupport::compareVoiced (f0, {}, outputF0, {},
                                                        testsupport::latencyFrames (speech, output, 44100))
                                .voicing;
        // voice_bench holds the share over seven voices to 0.90; one voice alone strays further.
        EXPECT_GE (kept, 0.85);
    }
}

TEST (BuiltInVoiceModels, EveryPackageConvertsSpeechThroughTheEngineAtTheSpeakersLevel)
{
    const auto paths = builtInPackages();
    if (! allExist (paths) || ! fs::exists (speechFixture ("low", 44100))
        || ! fs::exists (speechFixture ("high", 44100)))
        GTEST_SKIP() << "the built-in packages or the test speech were not generated in this build";
    testsupport::CapturedDiagnostics lines;

    for (const auto& path : paths)
    {
        SCOPED_TRACE (path.string());
        Pupack package (path.string());
        auto input = testsupport::readMono16 (speechFixture (package.getPrivate()->getNarratorIdentifier(), 44100));
        // The input is cut to at most 4 s, and at least 1 s of it must remain.
        input.resize (std::min (input.size(), size_t (4 * 44100)));
        ASSERT_GT (input.size(), 44100u);

        // The counts are taken before converting, so only the underrun and overrun lines this
        // package adds are compared.
        const int underruns = lines.countOut ("buffer underrun\n"), overruns = lines.countOut ("buffer overrun\n");
        const auto output = testsupport::convertWithEngine (package, 44100.0, input, 512);
        ASSERT_EQ (output.size(), input.size());

        // The level is compared from sample 22050 (0.5 s) on, after the start-up latency.
        EXPECT_TRUE (levelKept (input, output, 22050));
        // Each short delivery of the pitch shifter is a click.
        EXPECT_EQ (lines.countOut ("buffer underrun\n"), underruns);
        EXPECT_EQ (lines.countOut ("buffer overrun\n"), overruns);
    }
}

TEST (BuiltInVoiceModels, TestModelsAreSmall16000HzModels)
{
    struct Case
    {
        const char* name;
        double pitch;
        bool identity;
    };
    // In the identity models the converter's filter is flat, so the output must be the input, only
    // delayed; voice16k is checked for level only.
    const Case cases[] = {
        { "voice16k", 1.0, false },         { "voice16k_identity", 1.0, true },  { "voice16k_pitch050", 0.5, true },
        { "voice16k_pitch080", 0.8, true }, { "voice16k_pitch125", 1.25, true }, { "voice16k_pitch200", 2.0, true },
    };
    if (! fs::exists (fixtureDir() / "voice16k.ppc") || ! fs::exists (speechFixture ("low", 16000)))
        GTEST_SKIP() << "the test models or their speech were not generated in this build";
    testsupport::CapturedDiagnostics quiet;
    const auto input = testsupport::readMono16 (speechFixture ("low", 16000));
    ASSERT_GT (input.size(), 16000u);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Pupack package ((fixtureDir() / (std::string (c.name) + ".ppc")).string());
        Pupack_private& p = *package.getPrivate();
        ASSERT_EQ (p.getError(), 0);
        EXPECT_EQ (p.getFormatVersion(), 3.0);
        EXPECT_EQ (p.getSupportedRates(), std::vector<double> { 16000.0 });
        EXPECT_EQ (p.getPitch(), c.pitch);
        int mixtures = 0;
        auto converter = loadConverter (p, row16000, mixtures);
        ASSERT_NE (converter, nullptr);
        // Each test model has 4 mixtures.
        EXPECT_EQ (mixtures, 4);

        const auto output = convert (*converter, input);
        // At 16000 Hz, sample 1600 is 0.1 s into the signal.
        EXPECT_TRUE (levelKept (input, output, 1600));

        if (c.identity)
        {
            // A flat filter: the converter hands back its input, only delayed.
            size_t delay = 0;
            // The delay is taken as the index of the first nonzero output sample, searched only up
            // to 2000. The start then skips past input samples that are zero.
            while (delay < 2000 && output[delay] == 0.0)
                ++delay;
            ASSERT_LT (delay, 2000u);
            size_t start = delay;
            while (start < input.size() && input[start - delay] == 0.0)
                ++start;
            bool same = true;
            for (size_t i = start; i < output.size() && same; ++i)
                same = output[i] == input[i - delay];
            EXPECT_TRUE (same) << "delay " << delay;
        }
    }
}

TEST (BuiltInVoiceModels, GeneratorMakesTheSameBytesTwice)
{
    if (! fs::exists (generator))
        GTEST_SKIP() << "the generator was not built in this build";
    // The folder name includes the process id, and the folder is removed both before and after the
    // runs.
    const fs::path root = fs::temp_directory_path() / ("voicegen-test-" + std::to_string (::getpid()));
    fs::remove_all (root);

    // Two runs with the same arguments write to a and b but share one work folder.
    for (const char* run_ : { "a", "b" })
        ASSERT_TRUE (testsupport::runProgram ({ generator.string(), "fixture", "--out", (root / run_).string(), "--work",
                                                (root / "work").string(), "--rate", "16000", "--mixtures", "6", "--warp",
                                                "-0.08", "--pitch", "0.8", "--narrator", "high" }));
    const auto a = folderContents (root / "a"), b = folderContents (root / "b");
    // Each run must write 8 files, and the two runs' files must be identical byte for byte.
    EXPECT_EQ (a.size(), 8u);
    EXPECT_TRUE (a == b) << "two runs differ";
    // With 6 mixtures at order 24, the gmm file must hold 6 * 241 * 8 = 11568 bytes.
    EXPECT_EQ (a.at ("16000.gmm").size(), size_t (6 * (1 + 10 * 24) * 8));

    // Bad input is refused, not turned into a package.
    EXPECT_FALSE (testsupport::runProgram ({ generator.string(), "fixture", "--out", (root / "c").string(), "--work",
                                             (root / "work").string(), "--rate", "22050" }));
    // A rate of 22050 or a warp of abc must make the generator exit with failure.
    EXPECT_FALSE (testsupport::runProgram ({ generator.string(), "fixture", "--out", (root / "c").string(), "--work",
                                             (root / "work").string(), "--warp", "abc" }));
    fs::remove_all (root);
}
