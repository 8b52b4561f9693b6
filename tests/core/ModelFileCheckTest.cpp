/*
 * Checks that Larynth::prepare and larynthTrialBuild reach the same verdict on packages with
 * damaged model files, and that a refusal prints a diagnostic line naming the file. The damage
 * covers values out of range, weights that do not sum to 1, files scrambled with the wrong key,
 * and too many mixtures. The helpers start from testsupport identity packages at 16000 and 44100
 * Hz and replace one 16000 Hz file. gmm builds mixtures of order 24 with equal weights unless its
 * callback changes a field, and gv builds GV rows, padding any extra rows with NaN. The second
 * test shows that a trial build checks only the first rate listed.
 */
#include "engine/ModelFileCheck.h"
#include "engine/Larynth.h"
#include "engine/LarynthTrialBuild.h"
#include "package/PupackKey.h"

#include "tests/support/CapturedDiagnostics.h"
#include "tests/support/TestModels.h"
#include "tests/support/VoicePackages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace
{
using testsupport::doubles;
using testsupport::PackageEntries;

const std::string formatTwo = R"({"formatVersion": 2, "target": "T", "narrator": "N"})";
// Format 3 descriptions go with scrambled entries; format 2 entries are read as stored.
const std::string formatThree = R"({"formatVersion": 3, "target": "T", "narrator": "N"})";
constexpr int order16k = 24;

const auto unchanged = [] (int, int, testsupport::Mixture&) {};

// An identity model of the 16000 Hz order whose mixtures the function may change.
std::vector<double> gmm (int mixtures, const std::function<void (int m, int i, testsupport::Mixture&)>& change)
{
    // The default weight 1/mixtures makes the weights sum to exactly 1, so only the callback's
    // changes can break that rule.
    return testsupport::gmmValues (order16k, mixtures,
                                   [&] (int m, int i)
                                   {
                                       testsupport::Mixture mix;
                                       mix.weight = 1.0 / mixtures;
                                       change (m, i, mix);
                                       return mix;
                                   });
}

// Identity models at 16000 and 44100 Hz, the 16000 Hz file of one name replaced by values; the
// other maps of that rate get as many mixtures.
PackageEntries withModel (const std::string& name, const std::vector<double>& values,
                          const std::string& description = formatTwo)
{
    auto entries = testsupport::identityEntries (description, { 16000, 44100 });
    // Each mixture has 1 + 10 * 24 = 241 values, so the mixture count comes from dividing the
    // value count. The other maps at 16000 Hz get the same count; a GV file has no mixtures, so
    // nothing else is changed for it.
    if (name != "16000.gvpf")
        for (const char* map : { "16000.gmm", "16000.intragmm", "16000.diffgmm" })
            entries[map] = doubles (gmm (int (values.size()) / (1 + 10 * order16k), unchanged));
    entries[name] = doubles (values);
    return entries;
}

std::vector<double> gv (double scale, double bias, int rows = 2)
{
    auto values = testsupport::gvValues (order16k, scale, bias);
    // Growing the values past the rows gvValues produced fills the new rows with NaN.
    values.resize (size_t (rows * order16k), std::nan (""));
    return values;
}

TEST (ModelFileCheck, ModelsNoVoiceHasAreRefusedAtTheBuild)
{
    // Packages scrambled with this seed must read back; any other seed must make the model
    // unreadable.
    const std::uint32_t seed = pupackFileKeySeed();
    const auto scrambled32 = [&] (std::uint32_t key)
    { return testsupport::scrambledEntries (withModel ("16000.gmm", gmm (32, unchanged), formatThree), key); };
    auto changedAfterPacking = scrambled32 (seed);
    // One letter of model.json is changed after scrambling; the file keys come from model.json's
    // bytes, so the model files no longer descramble.
    changedAfterPacking["model.json"][changedAfterPacking["model.json"].find ("\"T\"") + 1] = 'U';

    const struct
    {
        const char* what;
        PackageEntries entries;
        int expected;
        const char* line; // the start of the diagnostic line that explains a refusal
    } cases[] = {
        { "scrambled, read with its own seed", scrambled32 (seed), larynthOk, nullptr },
        { "scrambled with another seed", scrambled32 (seed ^ 0x10000u), larynthModelUnreadable,
          "Model file 16000.gmm: " },
        { "one-mixture model scrambled with another seed",
          testsupport::scrambledEntries (testsupport::identityEntries (formatThree, { 16000 }), 0u),
          larynthModelUnreadable, "Model file 16000.gmm: " },
        { "model.json changed by a letter after packing", changedAfterPacking, larynthModelUnreadable,
          "Model file 16000.gmm: " },
        { "weights summing to 2", withModel ("16000.gmm", gmm (2, [] (int, int, auto& x) { x.weight = 1.0; })),
          larynthModelUnreadable, "Model file 16000.gmm: the mixture weights do not sum to 1 (2)" },
        { "weights summing to 1 within the tolerance",
          withModel ("16000.gmm", gmm (4, [] (int m, int, auto& x) { x.weight = m == 0 ? 0.2505 : 0.25; })), larynthOk,
          nullptr },
        { "a negative weight",
          withModel ("16000.gmm", gmm (2, [] (int m, int, auto& x) { x.weight = m ? 1.5 : -0.5; })),
          larynthModelUnreadable, "Model file 16000.gmm: a mixture weight is negative" },
        { "intra and difference weights need not sum to 1",
          withModel ("16000.intragmm", gmm (1, [] (int, int, auto& x) { x.weight = 3.0; })), larynthOk, nullptr },
        { "a negative intra weight", withModel ("16000.intragmm", gmm (1, [] (int, int, auto& x) { x.weight = -1.0; })),
          larynthModelUnreadable, "Model file 16000.intragmm: a mixture weight is negative" },
        { "difference mean 1e300",
          withModel ("16000.diffgmm", gmm (1, [] (int, int i, auto& x) { x.meanY = i == 3 ? 1e300 : 0.0; })),
          larynthModelUnreadable, "Model file 16000.diffgmm: a mean is out of range (1e+300)" },
        { "difference variance 5e-324",
          withModel ("16000.diffgmm", gmm (1, [] (int, int i, auto& x) { x.varY = i == 0 ? 5e-324 : 1.0; })),
          larynthModelUnreadable, "Model file 16000.diffgmm: a variance is out of range" },
        { "source variance 1e300",
          withModel ("16000.gmm", gmm (1, [] (int, int i, auto& x) { x.varX = i == 47 ? 1e300 : 1.0; })),
          larynthModelUnreadable, "Model file 16000.gmm: a variance is out of range" },
        { "cross covariance 1e12", withModel ("16000.intragmm", gmm (1, [] (int, int, auto& x) { x.covYX = 1e12; })),
          larynthModelUnreadable, "Model file 16000.intragmm: a cross covariance is out of range" },
        { "a mean that is not a number",
          withModel ("16000.gmm", gmm (1, [] (int, int i, auto& x) { x.meanX = i == 5 ? std::nan ("") : 0.0; })),
          larynthModelUnreadable, "Model file 16000.gmm: a mean is out of range (nan)" },
        { "GV scale 1e10", withModel ("16000.gvpf", gv (1e10, 0.0)), larynthModelUnreadable,
          "Model file 16000.gvpf: a GV scale is out of range (1e+10)" },
        { "GV bias 1e300", withModel ("16000.gvpf", gv (1.0, 1e300)), larynthModelUnreadable,
          "Model file 16000.gvpf: a GV bias is out of range (1e+300)" },
        { "negative GV scale", withModel ("16000.gvpf", gv (-1.0, 0.0)), larynthModelUnreadable,
          "Model file 16000.gvpf: a GV scale is out of range (-1)" },
        { "GV scale and bias at their limits", withModel ("16000.gvpf", gv (maxGvScale, -maxGvBias)), larynthOk,
          nullptr },
        { "unused GV rows that are not numbers", withModel ("16000.gvpf", gv (1.0, 0.0, 3)), larynthModelUnreadable,
          "Model file 16000.gvpf: a value is not finite" },
        { "1024 mixtures", withModel ("16000.gmm", gmm (maxModelMixtures, unchanged)), larynthOk, nullptr },
        { "1025 mixtures", withModel ("16000.gmm", gmm (maxModelMixtures + 1, unchanged)), larynthTooManyMixtures,
          "Model file 16000.gmm: more mixtures than the engine takes (1025)" },
    };
    for (const auto& c : cases)
    {
        testsupport::CapturedDiagnostics diagnostics;
        auto package = testsupport::packageOf (c.entries);
        // The engine is set to 16000 Hz, so prepare reads the 16000 Hz files that the cases
        // damage.
        Larynth engine;
        engine.setSampleRate (16000);
        engine.setModel (package->getPrivate());
        EXPECT_EQ (engine.prepare(), c.expected) << c.what;
        if (c.line != nullptr)
        {
            // rfind from position 0 is a prefix test: some captured line must begin with the
            // expected text.
            EXPECT_TRUE (std::any_of (diagnostics.err.begin(), diagnostics.err.end(),
                                      [&] (const std::string& l) { return l.rfind (c.line, 0) == 0; }))
                << c.what;
        }

        // The same answer from a trial build, which takes the first rate.
        EXPECT_EQ (larynthTrialBuild (*package->getPrivate()), c.expected) << c.what;
    }
    // The error texts must explain the two refusal codes, including the mixture limit of 1024.
    EXPECT_NE (std::string (larynthErrorText (larynthModelUnreadable))
                   .find ("cannot be read with this build's package key seed, or changed after packing"),
               std::string::npos);
    EXPECT_NE (std::string (larynthErrorText (larynthTooManyMixtures)).find ("1024"), std::string::npos);
}

TEST (ModelFileCheck, ATrialBuildTakesTheFirstRate)
{
    // The 44100 Hz GV file gets an out-of-range scale; broken16000 keeps a valid 44100 Hz file and
    // puts the bad scale at 16000 Hz, the first rate.
    auto broken44100 = testsupport::identityEntries (formatTwo, { 16000, 44100 });
    broken44100["44100.gvpf"] = doubles (testsupport::gvValues (60, 1e10, 0.0));
    auto broken16000 = broken44100;
    std::swap (broken16000["44100.gvpf"], broken16000["16000.gvpf"]);
    broken16000["44100.gvpf"] = doubles (testsupport::gvValues (60, 1.0, 0.0));
    broken16000["16000.gvpf"] = doubles (testsupport::gvValues (24, 1e10, 0.0));

    testsupport::CapturedDiagnostics diagnostics;
    const struct
    {
        const char* what;
        PackageEntries entries;
        int expected;
    } cases[] = {
        { "no rate: nothing to build", { { "model.json", formatTwo } }, larynthOk },
        { "only the later rate broken", broken44100, larynthOk },
        { "the first rate broken", broken16000, larynthModelUnreadable },
    };
    for (const auto& c : cases)
        EXPECT_EQ (larynthTrialBuild (*testsupport::packageOf (c.entries)->getPrivate()), c.expected) << c.what;

    // Bytes that are not an archive must not pass a trial build.
    const std::string notAnArchive (1024, 'x');
    Pupack broken (notAnArchive.data(), notAnArchive.size(), true);
    EXPECT_NE (larynthTrialBuild (*broken.getPrivate()), larynthOk);
}
} // namespace
