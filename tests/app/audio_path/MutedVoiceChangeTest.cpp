// A voice chosen by its number while the output is muted, the whole way a command goes: the
// command invoker, the selection with the built-in packages, the audio service and its graph on
// a fake card. Whatever else happened to the mute, the voice change adds nothing to the output.
#include "app/ZephyneCommandInvoker.h"
#include "audio/ZephyneAudioService.h"
#include "services/CommandID.h"
#include "services/PupackManager.h"
#include "services/PupackSelectorViewModel.h"

#include "tests/support/PupackTestSupport.h"
#include "tests/support/ScopedSettingsFile.h"
#include "tests/support/ServiceOnFakeDevice.h"
#include "tests/support/StandInUIHost.h"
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
struct Rig
{
    explicit Rig (const char* processorValues)
        : card (fourInTwoOutCard(), processorValues)
    {
        ambrel::PupackManager::Environment environment;
        environment.runMode = RunMode::client;
        environment.language = "en";
        environment.resources = embeddedResources();
        environment.store = &settings.store();
        environment.alerts = &alerts;
        library = std::make_unique<ambrel::PupackManager> (&settings.file, &card.service, environment);
        selector().rebuildItems();

        ambrel::ZephyneCommandInvoker::Environment commands;
        commands.runMode = RunMode::client;
        invoker = std::make_unique<ambrel::ZephyneCommandInvoker> (card.service, selector(), host, commands);
    }

    ambrel::PupackSelectorViewModel& selector() { return *library->getPupackSelectorViewModel(); }
    void perform (int command) { invoker->performCommand (command); }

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

    ScopedSettingsFile settings;
    ServiceOnFakeDevice card;
    RecordingAlerts alerts;
    std::unique_ptr<ambrel::PupackManager> library;
    StandInUIHost host;
    std::unique_ptr<ambrel::ZephyneCommandInvoker> invoker;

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
              pump (100); // the graph's own rebuild, posted already, takes the new nodes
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
