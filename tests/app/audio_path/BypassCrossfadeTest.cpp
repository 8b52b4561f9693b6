// The crossfade between the converted and the dry voice, driven offline with constant voices:
// the converted one at 1, the dry one at 0, so each output sample is the converted voice's gain.
#include "audio/BypassCrossfade.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

// Named: the sources of this folder are compiled in batches.
namespace crossfaderun
{
constexpr int block = 64;

// A run of blocks: the bypass ends at `bypassOffAt` after being on from `bypassOnAt`; `during`
// runs between the follow() and the mix() of block `at`, `before` ahead of that block's
// follow(). The converted voice's gain, sample by sample.
std::vector<float> run (int blocks, int bypassOnAt, int bypassOffAt, int at,
                        const std::function<void (ambrel::BypassCrossfade&)>& before,
                        const std::function<void (ambrel::BypassCrossfade&)>& during)
{
    ambrel::BypassCrossfade fade;
    fade.prepare (48000.0);
    std::vector<float> gains;
    for (int b = 0; b < blocks; ++b)
    {
        if (b == at && before)
            before (fade);
        fade.follow (b < bypassOnAt || b >= bypassOffAt);
        if (b == at && during)
            during (fade);
        juce::AudioBuffer<float> converted (1, block), dry (1, block);
        juce::FloatVectorOperations::fill (converted.getWritePointer (0), 1.0f, block);
        dry.clear();
        if (fade.convertedNeeded())
            fade.mix (converted, dry, 1, block);
        else
            converted.clear(); // the dry voice alone
        gains.insert (gains.end(), converted.getReadPointer (0), converted.getReadPointer (0) + block);
    }
    return gains;
}
} // namespace crossfaderun

// A preparation may come on any thread while a block is under way: it disturbs nothing of that
// block and is taken up at the next one, exactly as if it had come between the two. Moments in
// each phase: fading out, stopped, warming up, the block in which the warm-up ends (the fade back
// starts within it) and fading back in.
TEST (BypassCrossfade, APreparationDuringABlockActsAsOneBeforeTheNext)
{
    constexpr int bypassOnAt = 10, bypassOffAt = 20;
    const int warmUpBlocks = (int) (ambrel::BypassCrossfade::warmUpSeconds * 48000.0) / crossfaderun::block;
    const int moments[] = { bypassOnAt + 1, bypassOnAt + 5, bypassOffAt + 2, bypassOffAt + warmUpBlocks,
                            bypassOffAt + warmUpBlocks + 2 };
    const auto prepare = [] (ambrel::BypassCrossfade& f) { f.prepare (48000.0); };
    const int blocks = bypassOffAt + warmUpBlocks + 10;

    for (const int at : moments)
    {
        SCOPED_TRACE (at);
        const auto during = crossfaderun::run (blocks, bypassOnAt, bypassOffAt, at, nullptr, prepare);
        const auto between = crossfaderun::run (blocks, bypassOnAt, bypassOffAt, at + 1, prepare, nullptr);
        EXPECT_EQ (during, between);
    }

    // The warm-up really ends within the block chosen for it.
    const auto plain = crossfaderun::run (blocks, bypassOnAt, bypassOffAt, -1, nullptr, nullptr);
    const auto end = (size_t) (bypassOffAt + warmUpBlocks) * crossfaderun::block;
    EXPECT_EQ (plain[end], 0.0f);
    EXPECT_GT (plain[end + crossfaderun::block - 1], 0.0f);
}

// The rate a preparation leaves is the one the crossfade ramps with from the next block on.
TEST (BypassCrossfade, MovesRampOverTheRateOfTheLastPreparation)
{
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        const auto gains = crossfaderun::run (12, 4, 100, 2, nullptr, [rate] (ambrel::BypassCrossfade& f) { f.prepare (rate); });
        const auto rampSamples = (size_t) (0.005 * rate);
        const auto moved = (size_t) 4 * crossfaderun::block;
        EXPECT_EQ (gains[moved - 1], 1.0f);
        EXPECT_NEAR (gains[moved + rampSamples / 2 - 1], 0.5f, 0.01f);
        EXPECT_EQ (gains[moved + rampSamples], 0.0f);
    }
}
