// A voice chosen by its number while the output is muted, the whole way a command goes: the
// command invoker, the selection with the built-in packages, the audio service and its graph on
// a fake card. Whatever else happened to the mute, the voice change adds nothing to the output.
#include "tests/support/CommandedAudioPath.h"
#include "tests/support/GraphProbe.h"
#include "tests/support/TestSignals.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace testsupport;

// Named: the sources of this folder are compiled in batches.
namespace mutedvoice
{
constexpr double rate = 48000.0;
constexpr int block = 256;

// The longest room of the reverb programs: the tail the voice leaves when muted rings longest.
inline const char* const inTheHall = R"(<PROCESSORSETUP ReverbProgram="4" ReverbLevel="0.3"/>)";
inline const char* const mutedInTheHall =
    R"(<PROCESSORSETUP VoiceMuteState="1" BGMMuteState="1" ReverbProgram="4" ReverbLevel="0.3"/>)";

// The application's audio path in the client run mode, driven by its commands.
struct Rig : CommandedAudioPath
{
    explicit Rig (const char* processorValues)
        : CommandedAudioPath (processorValues)
    {
    }

    bool muted()
    {
        const auto value = [this] (ProcessorType type)
        { return card.service.getProcessorNode (type)->getProcessor()->getParameters()[0]->getValue(); };
        return value (ProcessorType::VoiceMute) == 1.0f && value (ProcessorType::BGMMute) == 1.0f;
    }

    // A sung voice on the voice input and a quieter copy as the background, block by block; the
    // left output.
    std::vector<float> play (double seconds)
    {
        std::vector<float> left;
        for (int n = 0; n < (int) (seconds * rate / block); ++n)
        {
            juce::AudioBuffer<float> in (4, block);
            in.clear();
            for (int i = 0; i < block; ++i, ++position)
            {
                const auto v = (float) voice[(size_t) (position % (int) voice.size())];
                in.setSample (0, i, v);
                in.setSample (2, i, 0.3f * v);
                in.setSample (3, i, 0.3f * v);
            }
            const auto out = card.process (in);
            left.insert (left.end(), out.getReadPointer (0), out.getReadPointer (0) + block);
        }
        return left;
    }

    const std::vector<double> voice = sawtooth (150.0, rate, (int) rate);
    int position = 0;
};
} // namespace mutedvoice

using mutedvoice::Rig;

// Each way the output comes to be muted, then the fourth voice chosen a second later, as
// "/VOICE4" after "/MUTEON" chooses it: the output from then on is, sample for sample, what it
// would have been without the change. What it holds at all is the tail the reverb (which comes
// after the mute) still rings with from the voice before the mute: in the largest hall, peaks
// of some -20 dBFS in the second after.
TEST (MutedVoiceChange, AddsNothingToTheOutput)
{
    ScopedHome home;

    struct Case
    {
        const char* what;
        const char* stored;
        std::function<void (Rig&)> mute;
    };

    const Case cases[] {
        { "muted by its command", mutedvoice::inTheHall, [] (Rig& rig) { rig.perform (CommandID::changeMuteOn); } },
        { "muted from the stored values at start", mutedvoice::mutedInTheHall, [] (Rig&) {} },
        { "muted, then the graph rebuilt from its snapshot", mutedvoice::inTheHall,
          [] (Rig& rig)
          {
              rig.perform (CommandID::changeMuteOn);
              ASSERT_TRUE (rig.card.reopen());
              // The graph takes the service's new nodes in a rebuild of its own, posted already; a
              // node added after them is prepared in that rebuild or a later one. No block runs
              // meanwhile: the reverb's tail must ring on the same in both runs.
              GraphProbe::Seen probe;
              GraphProbe::addTo (rig.card.service.getGraph(), probe, juce::AudioProcessorGraph::UpdateKind::async);
              ASSERT_TRUE (
                  pumpUntil ("the graph's rebuild with the new nodes", [&] { return probe.preparations > 0; }));
          } },
        { "muted while the conversion is bypassed, which the choice ends", mutedvoice::inTheHall,
          [] (Rig& rig)
          {
              rig.perform (CommandID::changeMuteOn);
              rig.perform (CommandID::changeBypassOn);
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        std::vector<float> after[2];

        for (const bool change : { false, true })
        {
            Rig rig (c.stored);
            ASSERT_TRUE (rig.card.open (mutedvoice::rate, mutedvoice::block));
            rig.perform (CommandID::selectModelOrder1);
            rig.play (0.5);
            c.mute (rig);
            rig.play (1.0);

            const auto before = rig.selector().getSelectedSlotIdentifier();
            if (change)
                rig.perform (CommandID::selectModelOrder4);
            after[change] = rig.play (1.0);

            EXPECT_TRUE (rig.muted());
            EXPECT_EQ (rig.selector().getSelectedSlotIdentifier() != before, change);
        }

        EXPECT_TRUE (after[1] == after[0]);
    }
}
