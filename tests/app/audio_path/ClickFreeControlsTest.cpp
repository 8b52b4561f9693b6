// Mutes, levels and the voice conversion's bypass change the sound without a click: the service's
// whole path on a fake device, a 440 Hz sine at -6 dBFS on one input, each control moved from one
// end to the other while it plays. The output's largest sample-to-sample change around a move
// stays within 1.5 times the larger of the steady signals' own before and after it (the sine's,
// 0.0288 at 48000 Hz, or the converted voice's); a step from one block to the next breaks it many
// times over.
#include "audio/ZephyneAudioService.h"

#include "tests/support/QuietDiagnostics.h"
#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/TestVoicePackages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

using ambrel::ZephyneAudioService;
using testsupport::ServiceOnFakeDevice;

namespace
{
constexpr double frequency = 440.0;
constexpr float amplitude = 0.5f;
constexpr double rampSeconds = 0.005; // the stated ramp time

enum class Feed
{
    voice,
    background
};

testsupport::FakeDeviceSpec cardWithHighRates()
{
    auto spec = testsupport::fourInTwoOutCard();
    spec.rates = { 44100.0, 48000.0, 96000.0 };
    return spec;
}

juce::AudioProcessorParameter& parameterOf (ZephyneAudioService& s, ProcessorType type, int index)
{
    return *s.getProcessorNode (type)->getProcessor()->getParameters()[index];
}

// The sine on one input, block after block, and what came out on both sides.
class Player
{
public:
    Player (ServiceOnFakeDevice& c, Feed f, double r, int b)
        : card (c)
        , feed (f)
        , rate (r)
        , block (b)
    {
    }

    // Plays at least `samples` more, in whole blocks; `silent` feeds zeros instead of the sine,
    // which then goes on where it stopped.
    void play (int samples, bool silent = false)
    {
        for (int done = 0; done < samples; done += block)
        {
            juce::AudioBuffer<float> in (4, block);
            in.clear();
            for (int i = 0; i < block && ! silent; ++i)
            {
                const auto x = amplitude * (float) std::sin (2.0 * M_PI * frequency * (double) (fed + i) / rate);
                if (feed == Feed::voice)
                    in.setSample (0, i, x);
                else
                    for (int ch : { 2, 3 })
                        in.setSample (ch, i, x);
            }
            fed += silent ? 0 : block;
            const auto out = card.process (in);
            for (int i = 0; i < block; ++i)
            {
                left.push_back (out.getSample (0, i));
                right.push_back (out.getSample (1, i));
            }
        }
    }

    int position() const { return (int) left.size(); }

    // The largest change from one sample to the next within [from, to), on either side, and where.
    float largestStep (int from, int to) const { return step (from, to).first; }
    int largestStepAt (int from, int to) const { return step (from, to).second; }

    float largestSample (int from, int to) const
    {
        float largest = 0.0f;
        for (const auto* side : { &left, &right })
            for (int i = from; i < juce::jmin (to, (int) side->size()); ++i)
                largest = juce::jmax (largest, std::abs ((*side)[(size_t) i]));
        return largest;
    }

    std::vector<float> left, right;

private:
    std::pair<float, int> step (int from, int to) const
    {
        std::pair<float, int> largest { 0.0f, from };
        for (const auto* side : { &left, &right })
            for (int i = juce::jmax (1, from); i < juce::jmin (to, (int) side->size()); ++i)
                if (const auto d = std::abs ((*side)[(size_t) i] - (*side)[(size_t) i - 1]); d > largest.first)
                    largest = { d, i };
        return largest;
    }

    ServiceOnFakeDevice& card;
    Feed feed;
    double rate;
    int block;
    long fed = 0;
};

struct Setting
{
    ProcessorType type;
    int index;
    float value;
};

using Action = std::function<void (ZephyneAudioService&)>;

// A control's move: what it touches, from which state to which, on which input.
struct Move
{
    const char* name;
    Feed feed;
    std::vector<Action> from {}; // each played on until settled
    Action to {};
    bool endsSilent = false;
    std::vector<Setting> settings {}; // before the run, e.g. an output level that keeps the peak guard out
    bool model = false;               // a model handed over: converted and dry voices differ
    Action back {};                   // a second move, this long after the first
    double backAfterSeconds = 0.0;
};

void setParameter (ZephyneAudioService& s, ProcessorType type, int index, float value)
{
    parameterOf (s, type, index).setValue (value);
}

Action level (ProcessorType type, int index, float value)
{
    return [=] (ZephyneAudioService& s) { setParameter (s, type, index, value); };
}

Action both (Action first, Action second)
{
    return [=] (ZephyneAudioService& s)
    {
        first (s);
        second (s);
    };
}

Action bypassed (bool on)
{
    return [on] (ZephyneAudioService& s) { s.setLarynthBypassed (on); };
}

Action offset (float db)
{
    return [db] (ZephyneAudioService& s) { s.setOffsetDecibel (db); };
}

// Every control, moved from one end to the other. The voice is fed with the conversion bypassed
// where the control allows it; the offset gain works on the converted voice only.
std::vector<Move> controls()
{
    using T = ProcessorType;
    const Action voiceMute = [] (auto& s) { s.setVoiceMute (true); };
    const Action voiceUnmute = [] (auto& s) { s.setVoiceMute (false); };
    const Action backgroundMute = [] (auto& s) { s.setBGMMute (true); };
    const Action backgroundUnmute = [] (auto& s) { s.setBGMMute (false); };
    const Action muteKey = [] (auto& s) { s.toggleMute(); };
    const std::vector<Setting> quieter { { T::Mixer, 2, 0.4f } };
    return {
        { "voice mute on", Feed::voice, { both (bypassed (true), voiceUnmute) }, voiceMute, true },
        { "voice mute off", Feed::voice, { both (bypassed (true), voiceMute) }, voiceUnmute },
        { "background mute on", Feed::background, { backgroundUnmute }, backgroundMute, true },
        { "background mute off", Feed::background, { backgroundMute }, backgroundUnmute },
        { "mute key on the voice", Feed::voice, { bypassed (true) }, muteKey, true },
        { "mute key on the background", Feed::background, { muteKey }, muteKey },
        { "voice level down", Feed::voice, { bypassed (true) }, level (T::Mixer, 0, 0.0f), true },
        { "voice level up", Feed::voice, { bypassed (true), level (T::Mixer, 0, 0.0f) }, level (T::Mixer, 0, 1.0f) },
        { "mix level down", Feed::background, {}, level (T::Mixer, 1, 0.0f), true },
        { "mix level up", Feed::background, { level (T::Mixer, 1, 0.0f) }, level (T::Mixer, 1, 1.0f) },
        { "output level down", Feed::background, {}, level (T::Mixer, 2, 0.0f), true },
        { "output level up", Feed::background, { level (T::Mixer, 2, 0.0f) }, level (T::Mixer, 2, 1.0f) },
        { .name = "offset gain up",
          .feed = Feed::voice,
          .from = { offset (-12.0f) },
          .to = offset (12.0f),
          .settings = quieter },
        { .name = "offset gain down",
          .feed = Feed::voice,
          .from = { offset (12.0f) },
          .to = offset (-12.0f),
          .settings = quieter },
        { .name = "bypass on", .feed = Feed::voice, .to = bypassed (true), .model = true },
        { .name = "bypass off, from the start",
          .feed = Feed::voice,
          .from = { bypassed (true) },
          .to = bypassed (false),
          .model = true },
        { .name = "bypass off after converting",
          .feed = Feed::voice,
          .from = { bypassed (false), bypassed (true) },
          .to = bypassed (false),
          .model = true },
        { .name = "bypass on with the offset gain",
          .feed = Feed::voice,
          .from = { offset (6.0f) },
          .to = bypassed (true),
          .settings = quieter,
          .model = true },
        { .name = "bypass off with the offset gain",
          .feed = Feed::voice,
          .from = { offset (6.0f), bypassed (true) },
          .to = bypassed (false),
          .settings = quieter,
          .model = true },
    };
}

struct Timing
{
    double rate;
    int block;
};

float rms (const std::vector<float>& x, int from, int to)
{
    double sum = 0;
    for (int i = from; i < to; ++i)
        sum += (double) x[(size_t) i] * x[(size_t) i];
    return (float) std::sqrt (sum / juce::jmax (1, to - from));
}

// The lowest level among windows of the length, each a quarter of one after the last.
float quietestWindow (const std::vector<float>& x, int from, int to, int window)
{
    float quietest = std::numeric_limits<float>::max();
    for (int i = from; i + window <= to; i += window / 4)
        quietest = juce::jmin (quietest, rms (x, i, i + window));
    return quietest;
}

// Plays the sine with the control at its first end until everything settled, moves it, and plays
// on until the new state settled: a conversion that stopped for a bypass runs unheard for a while
// before it comes back. Settling takes no whole number of the sine's periods, so a conversion that
// stopped holds the sine at another phase than it finds when it starts again.
void expectNoClick (const Move& move, const Timing& timing, Pupack* package, int movesAt = 0)
{
    SCOPED_TRACE (juce::String (move.name) + " at " + juce::String (timing.rate) + " Hz, blocks of "
                  + juce::String (timing.block) + ", move after " + juce::String (movesAt) + " samples");
    testsupport::CapturedLines quiet; // the engine's build lines stay out of the output
    ServiceOnFakeDevice card (cardWithHighRates());
    ASSERT_TRUE (card.open (timing.rate, timing.block));
    card.service.setPupack (move.model ? package : nullptr);

    // The room stays out, so the voice comes out as a sine too.
    setParameter (card.service, ProcessorType::Reverb, 1, 0.0f);
    for (const auto& s : move.settings)
        setParameter (card.service, s.type, s.index, s.value);

    Player player (card, move.feed, timing.rate, timing.block);
    const auto settle = (int) (0.53 * timing.rate);
    for (const auto& step : move.from)
    {
        step (card.service);
        player.play (settle);
    }
    player.play (settle + movesAt);
    const auto moved = player.position();
    move.to (card.service);
    if (move.back)
    {
        player.play ((int) (move.backAfterSeconds * timing.rate));
        move.back (card.service);
    }
    player.play (settle);

    const auto window = (int) (0.1 * timing.rate);
    const auto end = player.position();
    const auto before = player.largestStep (moved - window, moved);
    const auto after = player.largestStep (end - window, end);
    const auto around = player.largestStep (moved - window, end - window);
    ASSERT_GT (juce::jmax (before, after), 0.0f) << "no sound either side of the move";
    EXPECT_LE (player.largestSample (moved - window, end), 0.891f)
        << "within -1 dBFS, where the peak guard changes nothing";
    EXPECT_LE (around, 1.5f * juce::jmax (before, after))
        << "steady steps: before " << before << ", after " << after << "; the largest "
        << player.largestStepAt (moved - window, end - window) - moved << " samples after the move";

    const auto levelBefore = rms (player.left, moved - window, moved);
    const auto levelAfter = rms (player.left, end - window, end);
    if (levelBefore > 0.0f && levelAfter > 0.0f)
    {
        // Between two sounds the output never drops out for longer than a crossfade.
        const auto shortWindow = (int) (0.02 * timing.rate);
        EXPECT_GT (quietestWindow (player.left, moved - window, end - window, shortWindow),
                   0.5f * juce::jmin (levelBefore, levelAfter));
    }

    if (move.endsSilent)
    {
        // Exact zeros once the ramp is over, not a faint rest of the sine.
        const auto rampEnd = moved + (int) std::ceil (rampSeconds * timing.rate);
        EXPECT_EQ (player.largestSample (rampEnd, end), 0.0f);
        EXPECT_GT (player.largestSample (moved, moved + 16), 0.0f) << "faded, not cut";
    }
}
} // namespace

TEST (ClickFreeControls, EveryControlMovedEndToEndOnASine)
{
    const auto package = testsupport::identityPackage ({ 16000 });
    for (const auto& move : controls())
        expectNoClick (move, { 48000.0, 256 }, package.get());
}

// Ramps keep their time whatever the rate and however the blocks fall: longer and shorter than
// the ramp, and moves at odd places in the sine.
TEST (ClickFreeControls, RatesBlockSizesAndPlacesOfTheMove)
{
    const auto package = testsupport::identityPackage ({ 16000 });
    const auto all = controls();
    const Timing timings[] = { { 44100.0, 256 }, { 96000.0, 480 }, { 48000.0, 64 }, { 48000.0, 2048 } };
    for (const auto& timing : timings)
        for (const auto& move : all)
            if (juce::String (move.name).contains ("mute") || juce::String (move.name).startsWith ("bypass"))
                expectNoClick (move, timing, package.get(), 37 * timing.block / 16);
}

// The conversion at each engine rate, with and without its pitch shifter, holds more or less of
// the voice from before a bypass; none of it may be heard when the bypass ends.
TEST (ClickFreeControls, BypassWithEveryKindOfConversion)
{
    struct Model
    {
        int rate;
        double pitch;
    };
    const Model models[] = { { 16000, 2.0 }, { 44100, 0.5 }, { 48000, 1.0 }, { 48000, 2.0 } };
    for (const auto& m : models)
    {
        SCOPED_TRACE (juce::String (m.rate) + " Hz, pitch " + juce::String (m.pitch));
        char json[160];
        std::snprintf (json, sizeof (json),
                       R"({"formatVersion": 2, "pitch": %g, "volume": 1, "target": "T", "narrator": "N"})", m.pitch);
        const auto package = testsupport::packageOf (testsupport::identityEntries (json, { m.rate }));
        for (const auto& move : controls())
            if (juce::String (move.name).startsWith ("bypass"))
                for (int movesAt : { 0, 333, 1000 })
                    expectNoClick (move, { 48000.0, 256 }, package.get(), movesAt);
    }
}

// Moves in quick succession: several between two blocks (only the last counts), and a move back
// while the ramp or the bypass's fade or warm-up still runs, which turns round where it is.
TEST (ClickFreeControls, QuickSuccessionOfMoves)
{
    using T = ProcessorType;
    const Action mute = [] (auto& s) { s.setMute (true); };
    const Action unmute = [] (auto& s) { s.setMute (false); };
    const auto flicker = [] (auto& s)
    {
        for (int i = 0; i < 5; ++i)
            s.setBGMMute (i % 2 == 0);
    };
    const std::vector<Move> moves = {
        { "muted and un-muted five times between two blocks", Feed::background, {}, flicker },
        { .name = "mute, back 2 ms later",
          .feed = Feed::background,
          .to = mute,
          .back = unmute,
          .backAfterSeconds = 0.002 },
        { .name = "output level down, back up 3 ms later",
          .feed = Feed::background,
          .to = level (T::Mixer, 2, 0.0f),
          .back = level (T::Mixer, 2, 1.0f),
          .backAfterSeconds = 0.003 },
        { .name = "bypass on, off again 2 ms later",
          .feed = Feed::voice,
          .to = bypassed (true),
          .model = true,
          .back = bypassed (false),
          .backAfterSeconds = 0.002 },
        { .name = "bypass off, on again while warming up",
          .feed = Feed::voice,
          .from = { bypassed (true) },
          .to = bypassed (false),
          .model = true,
          .back = bypassed (true),
          .backAfterSeconds = 0.05 },
        { .name = "bypass off, on again while fading in",
          .feed = Feed::voice,
          .from = { bypassed (false), bypassed (true) },
          .to = bypassed (false),
          .model = true,
          .back = bypassed (true),
          .backAfterSeconds = 0.152 },
    };
    const auto package = testsupport::identityPackage ({ 16000 });
    for (const auto& move : moves)
        expectNoClick (move, { 48000.0, 64 }, package.get());
}

namespace
{
bool restOnSilence (ServiceOnFakeDevice& card, Player& player)
{
    for (int i = 0; i < 1000 && ! card.service.isGraphResting(); ++i)
        player.play (1, true);
    return card.service.isGraphResting();
}
} // namespace

// A move made while the graph rests wakes it; the ramp runs on silence and is over when sound
// comes, and the graph rests again after it.
TEST (ClickFreeControls, MovesWhileTheGraphRests)
{
    struct Case
    {
        const char* name;
        Feed feed;
        Action move;
        float level; // of the sound when it comes
    };
    const Case cases[] = {
        { "background muted", Feed::background, [] (auto& s) { s.setBGMMute (true); }, 0.0f },
        { "background un-muted", Feed::background, [] (auto& s) { s.setBGMMute (false); }, amplitude },
        { "muted", Feed::voice, [] (auto& s) { s.setMute (true); }, 0.0f },
        { "bypassed", Feed::voice, bypassed (true), amplitude },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::CapturedLines quiet;
        ServiceOnFakeDevice card;
        ASSERT_TRUE (card.open (48000.0, 256));
        setParameter (card.service, ProcessorType::Reverb, 1, 0.0f);
        card.service.setBGMMute (true);
        Player player (card, c.feed, 48000.0, 256);

        ASSERT_TRUE (restOnSilence (card, player));
        c.move (card.service);
        player.play (1, true);
        EXPECT_FALSE (card.service.isGraphResting());
        ASSERT_TRUE (restOnSilence (card, player)) << "rests again after the ramp";

        const auto start = player.position();
        player.play (4800);
        // The sine starts at zero: the first sample to change is its own first step.
        EXPECT_LE (player.largestStep (start, start + 4800), 1.5f * 0.0288f);
        EXPECT_NEAR (player.largestSample (start, start + 240), c.level, 0.02f) << "at its new level from the start";
    }
}

// A new graph, as after a device change, starts at the stored state: a mute or a level of zero is
// exact silence from its first block on, not the end of a ramp from the defaults.
TEST (ClickFreeControls, ANewGraphStartsAtTheStoredState)
{
    using T = ProcessorType;
    struct Case
    {
        const char* name;
        Feed feed;
        Action set;
    };
    const Case cases[] = {
        { "muted", Feed::background, [] (auto& s) { s.setMute (true); } },
        { "voice muted", Feed::voice, [] (auto& s) { s.setVoiceMute (true); } },
        { "mix level at zero", Feed::background, level (T::Mixer, 1, 0.0f) },
        { "output level at zero", Feed::voice, level (T::Mixer, 2, 0.0f) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::CapturedLines quiet;
        ServiceOnFakeDevice card;
        ASSERT_TRUE (card.open (48000.0, 256));
        c.set (card.service);
        ASSERT_TRUE (card.reopen());

        Player player (card, c.feed, 48000.0, 256);
        player.play (4800);
        EXPECT_EQ (player.largestSample (0, 4800), 0.0f);
    }
}
