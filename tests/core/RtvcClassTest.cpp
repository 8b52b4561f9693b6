/*
 * Drives RTVC_CLASS with synthetic models built by testsupport and a mix of sines, pushing one hop
 * of shiftl samples and popping shiftl samples after each push. The tests pin down the exact delay
 * per rate with a model that leaves the signal unchanged, the weighting of the GV post-filter, the
 * frame-by-frame glide of the synthesis filter, gain before clipping, recovery after non-finite
 * input, refusal of models that do not fit with their error codes, the diagnostic lines of one
 * lifetime, and identical output across new converters and threads.
 */
#include "tests/support/QuietDiagnostics.h"
#include "tests/support/TestModels.h"

#include "engine/EngineRates.h"
#include "engine/RtvcClass.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Adds to an engine rate's parameters the delay that latency() must report and the output must
// show.
struct Rate : engine_rates::RateParameters
{
    int expectedDelay; // samples from input to output
};

// One entry for each of the first three rows of engine_rates::table.
const Rate rates[] = {
    { engine_rates::table[0], 400 },
    { engine_rates::table[1], 1435 },
    { engine_rates::table[2], 1560 },
};

// The four buffers setModel takes, in its argument order.
struct Model
{
    ModelFileBuffer gmm, intra, diff, gvpf;
};

// Every map outputs constants: intra (the converted target) and diff (the filter's cepstrum).
Model constantModel (int order, double intraValue, double diffValue, double gvScale, double gvBias, int mixtures = 2)
{
    Model m;
    m.gmm = testsupport::wrapped (testsupport::constantGmm (order, mixtures, 0.0));
    m.intra = testsupport::wrapped (testsupport::constantGmm (order, mixtures, intraValue));
    m.diff = testsupport::wrapped (testsupport::constantGmm (order, mixtures, diffValue));
    // gvScale and gvBias set the post-filter's scale and bias for each coefficient; a scale of 1
    // and bias of 0 leave the cepstrum as it is.
    m.gvpf = testsupport::wrapped (testsupport::gvValues (order, gvScale, gvBias));
    return m;
}

std::unique_ptr<RTVC_CLASS> makeConverter (const Rate& rate, const Model& model)
{
    auto window = testsupport::wrapped (testsupport::deltaWindow());
    auto converter = std::make_unique<RTVC_CLASS> (rate.rate, rate.frameMs, engine_rates::hopMs, rate.fftLength,
                                                   rate.order, rate.mlpgDelay, rate.alpha, window.data);
    // A setModel that does not return 0 fails the calling test, but the converter is still
    // returned.
    EXPECT_EQ (converter->setModel (model.gmm.data, model.intra.data, model.diff.data, model.gvpf.data), 0);
    return converter;
}

double testSample (int n) { return 0.3 * std::sin (0.013 * n) + 0.2 * std::sin (0.31 * n + 1.0) + 1e-3; }

// Pushes hops of the input and pops one hop after each, as the engine front end does.
std::vector<double> run (RTVC_CLASS& converter, const std::vector<double>& input)
{
    std::vector<double> output;
    // Only whole hops are pushed; a tail shorter than shiftl is dropped, so output.size() equals
    // input.size() only when the input is a whole number of hops.
    for (std::size_t start = 0; start + static_cast<std::size_t> (converter.shiftl) <= input.size();
         start += static_cast<std::size_t> (converter.shiftl))
    {
        converter.pushFrame (input.data() + start);
        // One hop out for each hop in, so output index n lines up with input index n and the delay
        // shows as a plain shift.
        for (int i = 0; i < converter.shiftl; ++i)
            output.push_back (converter.popSample());
    }
    return output;
}
} // namespace

TEST (RtvcClass, IdentityModelGivesTheDelayedInputExactly)
{
    for (const auto& rate : rates)
    {
        SCOPED_TRACE (rate.rate);
        testsupport::CapturedLines quiet;
        // Zero intra and diff with a GV scale of 1 and bias of 0 must pass the signal through, so
        // with ASSERT_EQ the output equals the input shifted by expectedDelay, bit for bit.
        auto converter = makeConverter (rate, constantModel (rate.order, 0.0, 0.0, 1.0, 0.0));
        // Clipping at ±32767, as GainComesBeforeTheClip shows, cannot touch samples of at most
        // 0.501.
        converter->setClipping (true);
        EXPECT_EQ (converter->latency(), rate.expectedDelay);
        // Thirty whole hops, so run pushes every sample and the output has the input's length.
        std::vector<double> input (static_cast<std::size_t> (converter->shiftl * 30));
        for (std::size_t n = 0; n < input.size(); ++n)
            input[n] = testSample (static_cast<int> (n));
        auto output = run (*converter, input);
        ASSERT_EQ (output.size(), input.size());
        for (std::size_t n = 0; n < output.size(); ++n)
        {
            // The first expectedDelay samples must be exact zeros; with rate 0 samples 0 to 399
            // are zero and output[400] equals input[0].
            auto expected = n >= static_cast<std::size_t> (rate.expectedDelay)
                                ? input[n - static_cast<std::size_t> (rate.expectedDelay)]
                                : 0.0;
            ASSERT_EQ (output[n], expected) << "sample " << n;
        }
    }
}

TEST (RtvcClass, FirstHopIsSilentAndSilenceBecomesFaintNoise)
{
    testsupport::CapturedLines quiet;
    const auto& rate = rates[0];
    auto converter = makeConverter (rate, constantModel (rate.order, 0.0, 0.1, 1.0, 0.0));
    std::vector<double> silence (static_cast<std::size_t> (converter->shiftl * 12), 0.0);
    auto output = run (*converter, silence);
    // The first hop is exact zeros; from the delay onward the output must carry some energy while
    // peaking below 1e-3.
    for (int i = 0; i < converter->shiftl; ++i)
        EXPECT_EQ (output[static_cast<std::size_t> (i)], 0.0);
    double energy = 0.0, peak = 0.0;
    for (std::size_t n = static_cast<std::size_t> (rate.expectedDelay); n < output.size(); ++n)
    {
        ASSERT_TRUE (std::isfinite (output[n]));
        energy += output[n] * output[n];
        peak = std::max (peak, std::fabs (output[n]));
    }
    EXPECT_GT (energy, 0.0);
    EXPECT_LT (peak, 1e-3);
}

TEST (RtvcClass, NoiseIsTheSameForEveryNewConverter)
{
    testsupport::CapturedLines quiet;
    const auto& rate = rates[0];
    std::vector<double> silence (static_cast<std::size_t> (80 * 10), 0.0);
    // Two converters built alike over the same silence must give identical samples, so the noise
    // made in silence starts from the same state in each new converter.
    auto first = makeConverter (rate, constantModel (rate.order, 0.0, 0.1, 1.0, 0.0));
    auto a = run (*first, silence);
    auto second = makeConverter (rate, constantModel (rate.order, 0.0, 0.1, 1.0, 0.0));
    auto b = run (*second, silence);
    EXPECT_EQ (a, b);
}

TEST (RtvcClass, GvWeightBlendsThePostFilter)
{
    testsupport::CapturedLines quiet;
    const auto& rate = rates[0];
    const double intra = 0.2, diff = 0.05, scale = 1.5, bias = -0.01;
    struct Case
    {
        double weight;
        double expected;
    };
    // The expected cepstrum blends the post-filtered (intra + diff) * scale + bias with the plain
    // intra + diff by weight and then subtracts intra: 0.05 at weight 0, 0.375 - 0.01 - 0.2 =
    // 0.165 at weight 1, and 0.5 * 0.365 + 0.5 * 0.25 - 0.2 = 0.1075 at 0.5.
    for (auto c : { Case { 0.0, diff }, Case { 1.0, (intra + diff) * scale + bias - intra },
                    Case { 0.5, 0.5 * ((intra + diff) * scale + bias) + 0.5 * (intra + diff) - intra } })
    {
        SCOPED_TRACE (c.weight);
        auto converter = makeConverter (rate, constantModel (rate.order, intra, diff, scale, bias));
        converter->setGvWeight (c.weight);
        std::vector<double> input (80 * 10);
        for (std::size_t n = 0; n < input.size(); ++n)
            input[n] = testSample (static_cast<int> (n));
        run (*converter, input);
        const auto& mc = converter->filterCepstrum();
        // Coefficient 0 stays zero; only coefficients 1 to order carry the blend.
        EXPECT_EQ (mc[0], 0.0);
        for (int k = 1; k <= rate.order; ++k)
            EXPECT_NEAR (mc[static_cast<std::size_t> (k)], c.expected, 1e-12);
    }
}

TEST (RtvcClass, TheSynthesisFilterGlidesTowardsEachFramesFilter)
{
    // A model whose filter settles on one value once the generators have filled: without smoothing
    // the synthesis filter takes it at once; with a share kept, it closes the gap by the rest of
    // it each frame, never stepping there.
    testsupport::CapturedLines quiet;
    const auto& rate = rates[0];
    const double diff = 0.05;
    for (const double share : { 0.0, 0.7 })
    {
        SCOPED_TRACE (share);
        auto converter = makeConverter (rate, constantModel (rate.order, 0.0, diff, 1.0, 0.0));
        converter->setFilterSmoothing (share);
        std::vector<double> hop ((std::size_t) converter->shiftl);
        std::vector<double> targets, used; // coefficient 1, frame by frame
        for (int frame = 0; frame < 30; ++frame)
        {
            for (std::size_t n = 0; n < hop.size(); ++n)
                hop[n] = testSample ((int) ((std::size_t) frame * hop.size() + n));
            converter->pushFrame (hop.data());
            targets.push_back (converter->filterCepstrum()[1]);
            used.push_back (converter->synthesisCepstrum()[1]);
        }
        // settled is the first frame whose target equals diff; the synthesis cepstrum of the frame
        // before it is where the glide starts, taken as 0 when the first frame has already
        // settled.
        const auto settled = (std::size_t) (std::find_if (targets.begin(), targets.end(),
                                                          [&] (double t) { return std::abs (t - diff) < 1e-12; })
                                            - targets.begin());
        // More than ten frames must follow the settling for the glide to be checked.
        ASSERT_LT (settled + 10, targets.size()) << "the model's filter never settled";
        const double before = settled > 0 ? used[settled - 1] : 0.0;
        // Each frame keeps share of the remaining gap: with 0.7 and a start at 0 the first settled
        // frame uses 0.05 - 0.035 = 0.015 and the next 0.05 - 0.0245 = 0.0255.
        EXPECT_NEAR (diff - used[settled], share * (diff - before), 1e-12) << "the first frame of the new filter";
        for (std::size_t f = settled + 1; f < targets.size(); ++f)
        {
            ASSERT_NEAR (targets[f], diff, 1e-12);
            EXPECT_NEAR (diff - used[f], share * (diff - used[f - 1]), 1e-12) << "frame " << f;
        }
        // Rules out a filter that was already at diff before settling, where every gap is zero and
        // the ratio checks above hold trivially.
        if (share > 0.0)
            EXPECT_GT (diff - used[settled], 0.1 * diff) << "the filter stepped to its new value";
    }
}

TEST (RtvcClass, GainComesBeforeTheClip)
{
    testsupport::CapturedLines quiet;
    const auto& rate = rates[0];
    std::vector<double> input (80 * 12);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = 20000.0 * testSample (static_cast<int> (n));

    // The same model without gain or clipping gives the reference; the input is scaled by 20000 so
    // that five times the output can pass 32767.
    auto plain = makeConverter (rate, constantModel (rate.order, 0.0, 0.0, 1.0, 0.0));
    auto reference = run (*plain, input);
    auto boosted = makeConverter (rate, constantModel (rate.order, 0.0, 0.0, 1.0, 0.0));
    boosted->setGain (5.0);
    boosted->setClipping (true);
    auto output = run (*boosted, input);
    bool clipped = false;
    for (std::size_t n = 0; n < output.size(); ++n)
    {
        // Each boosted sample must be exactly the reference times 5 clamped to ±32767; clipping
        // before the gain would cap samples before multiplying and miss this.
        auto expected = std::clamp (reference[n] * 5.0, -32767.0, 32767.0);
        ASSERT_EQ (output[n], expected) << n;
        clipped = clipped || std::fabs (reference[n] * 5.0) > 32767.0;
    }
    // At least one sample must exceed the clip, or the comparison says nothing about the order of
    // gain and clip.
    EXPECT_TRUE (clipped);
}

TEST (RtvcClass, NonFiniteInputDoesNotPoisonTheConverter)
{
    testsupport::CapturedLines quiet;
    const auto& rate = rates[0];
    auto converter = makeConverter (rate, constantModel (rate.order, 0.1, 0.05, 1.0, 0.0));
    std::vector<double> input (80 * 40);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = testSample (static_cast<int> (n));
    // NaN and infinity at 500 and 501, then a run of ±1e300 from 1200 to 1299.
    input[500] = std::nan ("");
    input[501] = INFINITY;
    for (std::size_t n = 1200; n < 1300; ++n)
        input[n] = n % 2 ? 1e300 : -1e300; // finite, but no spectrum of it is
    auto output = run (*converter, input);
    double lateEnergy = 0.0;
    for (std::size_t n = 0; n < output.size(); ++n)
    {
        ASSERT_TRUE (std::isfinite (output[n])) << n;
        // Only the last 800 samples, well after the bad input, count toward lateEnergy, while
        // every sample must be finite.
        if (n >= output.size() - 800)
            lateEnergy += output[n] * output[n];
    }
    // Converting goes on afterwards (a poisoned generator would leave only silence).
    EXPECT_GT (lateEnergy, 1.0);
}

TEST (RtvcClass, ModelsThatDoNotFitAreRefused)
{
    testsupport::CapturedLines diagnostics;
    const auto& rate = rates[0];
    auto window = testsupport::wrapped (testsupport::deltaWindow());
    RTVC_CLASS converter (rate.rate, rate.frameMs, engine_rates::hopMs, rate.fftLength, rate.order, rate.mlpgDelay,
                          rate.alpha, window.data);
    ASSERT_EQ (converter.status(), 0);

    // Two- and three-mixture models are mixed so that one map differs from the gmm in mixture
    // count.
    auto two = constantModel (rate.order, 0.0, 0.0, 1.0, 0.0, 2);
    auto three = constantModel (rate.order, 0.0, 0.0, 1.0, 0.0, 3);
    EXPECT_EQ (converter.setModel (two.gmm.data, three.intra.data, two.diff.data, two.gvpf.data),
               modelFileMixtureMismatch);
    EXPECT_EQ (converter.setModel (two.gmm.data, two.intra.data, three.diff.data, two.gvpf.data),
               modelFileMixtureMismatch);
    // A GV buffer of order values is a single row, fewer than setModel accepts.
    auto oneRow = testsupport::wrapped (std::vector<double> (static_cast<std::size_t> (rate.order), 1.0));
    EXPECT_EQ (converter.setModel (two.gmm.data, two.intra.data, two.diff.data, oneRow.data), modelFileTooFewRows);
    // A gmm built for order + 1 holds the wrong number of values for this converter's order.
    auto wrongOrder = testsupport::wrapped (testsupport::constantGmm (rate.order + 1, 2, 0.0));
    EXPECT_EQ (converter.setModel (wrongOrder.data, two.intra.data, two.diff.data, two.gvpf.data), modelFileBadCount);
    // After the refusals the matching set still loads; the two lines checked next are searched
    // across all the calls above.
    EXPECT_EQ (converter.setModel (two.gmm.data, two.intra.data, two.diff.data, two.gvpf.data), 0);
    EXPECT_TRUE (diagnostics.contains ("GMM parameter changed into lrx\n"));
    EXPECT_TRUE (diagnostics.contains ("GV is change into lrx\n"));

    // A window wider than the converter's copy, and one wider than the generator's bands.
    auto wide = testsupport::wrapped (std::vector<double> (40, 0.1));
    RTVC_CLASS tooLarge (rate.rate, rate.frameMs, engine_rates::hopMs, rate.fftLength, rate.order, rate.mlpgDelay,
                         rate.alpha, wide.data);
    EXPECT_EQ (tooLarge.status(), modelFileWindowTooWide);
    // A converter whose window was refused refuses models as well.
    EXPECT_NE (tooLarge.setModel (two.gmm.data, two.intra.data, two.diff.data, two.gvpf.data), 0);
    auto nine = testsupport::wrapped (std::vector<double> (9, 0.1));
    RTVC_CLASS tooWide (rate.rate, rate.frameMs, engine_rates::hopMs, rate.fftLength, rate.order, rate.mlpgDelay,
                        rate.alpha, nine.data);
    EXPECT_EQ (tooWide.status(), modelFileWindowTooWide);
    // Here setModel gives the same code that status() reported.
    EXPECT_EQ (tooWide.setModel (two.gmm.data, two.intra.data, two.diff.data, two.gvpf.data), modelFileWindowTooWide);
}

TEST (RtvcClass, LifecycleLines)
{
    const auto& rate = rates[1];
    testsupport::CapturedLines diagnostics;
    {
        auto window = testsupport::wrapped (testsupport::deltaWindow());
        RTVC_CLASS converter (rate.rate, rate.frameMs, engine_rates::hopMs, rate.fftLength, rate.order, rate.mlpgDelay,
                              rate.alpha, window.data);
    }
    // For rate 1 the constructor logs its lengths and a completion line, and destruction logs the
    // feature object's line before the converter's own, in exactly this order.
    const std::vector<std::string> expected { "fftl = 1024, framel = 882, shiftl = 221\n",
                                              "Constractor has been done!\n", "FEAT_CLASS was destructed.\n",
                                              "RTVC_CLASS was destructed.\n" };
    EXPECT_EQ (diagnostics.lines, expected);
}

TEST (RtvcClass, ConvertersOnSeparateThreadsDoNotDisturbEachOther)
{
    testsupport::CapturedLines quiet;
    const auto& rate = rates[0];
    std::vector<double> input (80 * 60);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = n % 1000 < 300 ? 0.0 : testSample (static_cast<int> (n));

    auto alone = makeConverter (rate, constantModel (rate.order, 0.1, 0.05, 1.2, 0.0));
    auto expected = run (*alone, input);

    // Three threads each build, run and destroy their own converter over the same input, and every
    // result must equal the one made alone, so no converter disturbs another's state.
    std::vector<std::vector<double>> results (3);
    std::vector<std::thread> threads;
    for (auto& result : results)
        threads.emplace_back (
            [&]
            {
                std::unique_ptr<RTVC_CLASS> converter;
                // Built, run and destroyed on its own thread.
                converter = makeConverter (rate, constantModel (rate.order, 0.1, 0.05, 1.2, 0.0));
                result = run (*converter, input);
            });
    for (auto& t : threads)
        t.join();
    for (const auto& result : results)
        EXPECT_EQ (result, expected);
}

TEST (RtvcClass, RandomModelsGiveFiniteAudibleOutput)
{
    testsupport::CapturedLines quiet;
    const auto& rate = rates[0];
    std::vector<double> input (80 * 80);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] = testSample (static_cast<int> (n)) * (n % 2000 < 1500 ? 1.0 : 0.0);
    for (std::uint32_t seed : { 1u, 2u, 3u })
    {
        SCOPED_TRACE (seed);
        // A 32-bit linear congruential generator per seed; the top 24 bits divided by 2^24 give a
        // value in [0, 1).
        auto random = [&seed]
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<double> (seed >> 8) / (1u << 24);
        };
        // Weights and variances stay positive (at least 0.1, 0.01 and 0.5), and covYX is at most a
        // quarter of sqrt(varX) in magnitude, so covYX squared stays below varX * varY and each
        // 2x2 covariance is positive definite.
        auto mixture = [&] (int, int)
        {
            testsupport::Mixture m;
            m.weight = 0.1 + random();
            m.meanX = random() - 0.5;
            m.meanY = 0.2 * (random() - 0.5);
            m.varX = 0.01 + random();
            m.covYX = 0.5 * std::sqrt (m.varX) * (random() - 0.5);
            m.varY = 0.5 + random();
            return m;
        };
        Model model;
        model.gmm = testsupport::wrapped (testsupport::gmmValues (rate.order, 8, mixture));
        model.intra = testsupport::wrapped (testsupport::gmmValues (rate.order, 8, mixture));
        model.diff = testsupport::wrapped (testsupport::gmmValues (rate.order, 8, mixture));
        model.gvpf = testsupport::wrapped (testsupport::gvValues (rate.order, 1.3, 0.01));
        auto converter = makeConverter (rate, model);
        converter->setClipping (true);
        auto output = run (*converter, input);
        double energy = 0.0;
        for (auto v : output)
        {
            ASSERT_TRUE (std::isfinite (v));
            energy += v * v;
        }
        // Energy above 1 over the whole output shows the converter produces sound, not merely
        // finite values.
        EXPECT_GT (energy, 1.0);
    }
}
