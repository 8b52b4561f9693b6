// Renders every panel of the main window alone, at the size it gets in the default 1344 x 840
// window and inside the stand-in UI host, with live values from an audio service on a JACK
// dummy device: speech plays into the voice input and a voice model is selected. The pictures
// go to build/screenshots/panel-<name>.png (panel-<name>-ja.png in Japanese) for people to look
// at.
#include "ui/DuckingUI.h"
#include "ui/MixLevelUI.h"
#include "ui/NoiseGateUI.h"
#include "ui/OutputUI.h"
#include "ui/ReverbUI.h"
#include "ui/SignalFlowUI.h"
#include "ui/VoiceInputUI.h"
#include "ui/VoiceModelUI.h"

#include "audio/ReverbProcessor.h"
#include "audio/ZephyneAudioService.h"
#include "resources/EmbeddedResources.h"
#include "services/PupackManager.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/JackVoiceClient.h"
#include "tests/support/MainUILayout.h"
#include "tests/support/PanelTestSupport.h"
#include "tests/support/PupackTestSupport.h"
#include "tests/support/ScopedSettingsFile.h"
#include "tests/support/SpeechFixtures.h"
#include "tests/support/StandInUIHost.h"
#include "tests/support/Waiting.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using ambrel::ZephyneAudioService;
using testsupport::parameterOf;
using testsupport::pump;
using testsupport::pumpUntil;
using testsupport::StandInUIHost;

namespace
{
// Every panel in a host of its own, each at its place's size in the default window.
struct Panels
{
    // Each panel gets its own host, sized to the panel's rectangle in the default window. The
    // order of the place calls fixes the order of entries, and later code depends on it:
    // entries[6] is the voice model, entries[7] the signal flow, and the composite picture's
    // places[] array lists rectangles in this same order.
    Panels (ZephyneAudioService& service, ambrel::PupackSelectorViewModel& selector)
    {
        // Only the width and height of each rectangle are used here; the hosts sit at their own
        // origin, and the rectangles' positions matter only for the composite picture.
        const auto window = testsupport::mainUILayout (testsupport::defaultWindowWidth,
                                                       testsupport::defaultWindowHeight);
        ducking = &place<ambrel::DuckingUI> ("ducking", window.ducking, service);
        mixLevel = &place<ambrel::MixLevelUI> ("mixlevel", window.mixLevel, service);
        noiseGate = &place<ambrel::NoiseGateUI> ("noisegate", window.noiseGate, service);
        output = &place<ambrel::OutputUI> ("output", window.output, service);
        reverb = &place<ambrel::ReverbUI> ("reverb", window.reverb, service);
        // The voice input and voice model panels also take the selector view model, so they must
        // not outlive the library that owns it.
        voiceInput = &place<ambrel::VoiceInputUI> ("voiceinput", window.voiceInput, service, selector);
        voiceModel = &place<ambrel::VoiceModelUI> ("voicemodel", window.voiceModel, service, selector);
        // The signal flow takes no arguments and must stay last, because the composite loop draws
        // the last entry's panel rather than its host.
        signalFlow = &place<ambrel::SignalFlowUI> ("signalflow", window.content);
    }

    // Appends an entry, sizes its host to the bounds, builds the panel from the arguments passed
    // as lvalue references, and fills the host with it. The typed pointers kept in the fields stay
    // valid when the vector grows, because each panel lives on the heap behind a unique_ptr and
    // only the pointer moves.
    template <typename Panel, typename... Args>
    Panel& place (const char* name, juce::Rectangle<int> bounds, Args&... args)
    {
        auto& entry = entries.emplace_back();
        entry.name = name;
        entry.host = std::make_unique<StandInUIHost>();
        entry.host->setSize (bounds.getWidth(), bounds.getHeight());
        entry.panel = std::make_unique<Panel> (args...);
        entry.host->addAndMakeVisible (*entry.panel);
        entry.panel->setBounds (entry.host->getLocalBounds());
        // The cast is sound because the component was just made as a Panel.
        return static_cast<Panel&> (*entry.panel);
    }

    // The main UI's refresh of all panels.
    void refreshAll()
    {
        // Six panels are refreshed; the voice input and the signal flow get no refresh call here.
        voiceModel->refresh();
        reverb->refresh();
        mixLevel->refresh();
        noiseGate->refresh();
        output->refresh();
        ducking->refresh();
    }

    // The panel is declared after the host, so it is destroyed first, while its host still exists.
    struct Entry
    {
        // Used as the picture file name part, as in panel-<name>.
        const char* name;
        std::unique_ptr<StandInUIHost> host;
        std::unique_ptr<juce::Component> panel;
    };
    std::vector<Entry> entries;

    // Non-owning pointers into the entries' panels; set once by the constructor and valid for the
    // lifetime of the Panels object.
    ambrel::DuckingUI* ducking;
    ambrel::MixLevelUI* mixLevel;
    ambrel::NoiseGateUI* noiseGate;
    ambrel::OutputUI* output;
    ambrel::ReverbUI* reverb;
    ambrel::VoiceInputUI* voiceInput;
    ambrel::VoiceModelUI* voiceModel;
    ambrel::SignalFlowUI* signalFlow;
};

// Reads the low speech fixture at 44100 Hz as mono 16-bit samples and converts each element to
// float through the vector's range constructor.
std::vector<float> speech()
{
    const auto samples = testsupport::readMono16 (testsupport::speechFixture ("low", 44100));
    return std::vector<float> (samples.begin(), samples.end());
}
} // namespace

TEST (PanelPictures, EveryPanelWithLiveValues)
{
    testsupport::ScopedHome home;
    testsupport::JackDummyServer server;
    // Without a running dummy server nothing else can work, so the test stops with the server's
    // own reason.
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();

    testsupport::ScopedSettingsFile settings;
    auto* store = &settings.store();
    // The store is emptied and then given the JACK device setup before the service is created.
    store->clearSections();
    testsupport::storeJackDeviceSetup (*store);

    auto service = std::make_unique<ZephyneAudioService>();
    int rebuilt = 0;
    // The handler is set right after construction; the wait below needs at least one rebuild and
    // an open device, since either alone may come first.
    service->onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    ASSERT_TRUE (pumpUntil ("the graph built for the open device", [&]
                            { return rebuilt > 0 && service->getDeviceManager().getCurrentAudioDevice() != nullptr; }));
    ASSERT_TRUE (service->isVoiceInputConnected());
    ASSERT_TRUE (service->isBGMInputConnected());

    const auto voiceSamples = speech();
    ASSERT_FALSE (voiceSamples.empty());
    // Feeds the speech samples through a JACK client of its own; the connection below is to the
    // input port named in the string.
    testsupport::JackVoiceClient voice (voiceSamples, 0);
    ASSERT_TRUE (voice.isActive()) << "could not open a JACK client";
    ASSERT_TRUE (voice.connectPorts (voice.voicePort(), "Parlune:in_1"));

    // Values a user might have set.
    testsupport::processorOf<ReverbProcessor> (*service, ProcessorType::Reverb).setCurrentProgram (3);
    parameterOf (*service, ProcessorType::Reverb, 1).setValue (0.35f);
    parameterOf (*service, ProcessorType::NoiseGate, 0).setValue (0.2f);
    parameterOf (*service, ProcessorType::Mixer, 1).setValue (0.8f);
    parameterOf (*service, ProcessorType::Mixer, 2).setValue (0.9f);
    parameterOf (*service, ProcessorType::Ducking, 0).setValue (0.5f);

    for (const char* language : testsupport::pictureLanguages)
    {
        SCOPED_TRACE (language);
        // For "en" the suffix is empty; for "ja" it is "-ja", giving panel-ducking-ja and so on.
        const juce::String suffix = juce::String (language) == "en" ? "" : juce::String ("-") + language;
        // The language and the look-and-feel are scoped to one pass of the loop and undone at its
        // end.
        testsupport::ScopedUILanguage uiLanguage (language);
        testsupport::ScopedSkinLookAndFeel skin;

        testsupport::RecordingAlerts alerts;
        ambrel::PupackManager::Environment environment;
        environment.runMode = RunMode::normal;
        environment.language = language;
        environment.resources = embeddedResources();
        environment.store = store;
        environment.alerts = &alerts;
        // A package manager is built per language, with that language in its environment, after
        // the UI language is set.
        auto library = std::make_unique<ambrel::PupackManager> (&settings.file, service.get(), environment);
        auto& selector = *library->getPupackSelectorViewModel();

        {
            // The panels live in this inner block so they are gone before the package is dropped
            // and the library, which owns the selector they hold, is deleted.
            Panels panels (*service, selector);

            // Slot A runs the third character; slot B holds another one.
            selector.selectModelByOrder (3);
            // Needs at least six target identifiers and at least two narrators for the sixth one
            // in the embedded resources.
            selector.setSlotIdentifier (1, selector.getNarratorIdentifiers (selector.getTargetIdentifiers()[5])[1]);
            EXPECT_NE (service->getCurrentPupack(), nullptr);
            panels.refreshAll();

            // Speaking: both meters up and the ducking indicators lit. The panels are in no window,
            // whose refreshes would poll them: the test polls.
            EXPECT_TRUE (pumpUntil ("the speech to reach the meters and the ducking indicators",
                                    [&]
                                    {
                                        // Each value is polled before it is read, on every pass,
                                        // because nothing else drives these meters and indicators.
                                        panels.voiceInput->getLevelMeter().poll();
                                        panels.output->getLevelMeter().poll();
                                        panels.ducking->getRippleIndicator().poll();
                                        panels.ducking->getReactorIndicator().poll();
                                        return panels.voiceInput->getLevelMeter().getLevel() > 0.5f
                                               && panels.output->getLevelMeter().getLevel() > 0.4f
                                               && panels.ducking->getRippleIndicator().getColour()
                                                      == juce::Colour (0xff51ede5)
                                               && panels.ducking->getReactorIndicator().getDotOpacity() == 1.0f;
                                    }));

            // A picture of one flat colour means the panel drew nothing; the entry's name goes
            // into the failure.
            for (auto& entry : panels.entries)
            {
                const auto picture = testsupport::savePicture (*entry.host,
                                                               juce::String ("panel-") + entry.name + suffix);
                EXPECT_FALSE (testsupport::isOneFlatColour (picture)) << entry.name;
            }

            // All of them in their places under the signal-flow strip, to see how they meet.
            {
                const auto window = testsupport::mainUILayout (testsupport::defaultWindowWidth,
                                                               testsupport::defaultWindowHeight);
                // The rectangles follow the entries' order from the Panels constructor, so
                // places[i] belongs to entries[i].
                const juce::Rectangle<int> places[] = { window.ducking,    window.mixLevel, window.noiseGate,
                                                        window.output,     window.reverb,   window.voiceInput,
                                                        window.voiceModel, window.content };
                // The image starts cleared to transparent and is then filled with the window's
                // background colour before the panels are drawn over it.
                juce::Image together (juce::Image::ARGB, window.whole.getWidth(), window.whole.getHeight(), true);
                juce::Graphics g (together);
                g.fillAll (juce::Colour (0xff030407));
                // The strip without its host's fill, which would cover the panels.
                for (size_t i = 0; i < panels.entries.size(); ++i)
                    g.drawImageAt (testsupport::renderComponent (i + 1 < panels.entries.size()
                                                                     ? *panels.entries[i].host
                                                                     : *panels.entries[i].panel),
                                   places[i].getX(), places[i].getY());
                testsupport::saveImage (together, "panel-all" + suffix);
            }

            // Bypassed: the slots dim and the signal flow takes its bypass images.
            service->setLarynthBypassed (true);
            // The voice model panel has to be refreshed to show the bypass, while the signal flow
            // is told directly.
            panels.voiceModel->refresh();
            panels.signalFlow->setBypassed (true);
            // Indices 6 and 7 are the voice model and the signal flow, by the order of the place
            // calls.
            testsupport::savePicture (*panels.entries[6].host, "panel-voicemodel-bypassed" + suffix);
            testsupport::savePicture (*panels.entries[7].host, "panel-signalflow-bypassed" + suffix);
            // Bypass is turned off again so the next language's pictures start unbypassed.
            service->setLarynthBypassed (false);
        }

        // The engine lets go of the package before the library deletes it.
        service->setPupack (nullptr);
        library.reset();
    }

    // Destroying the service here ends it while the voice client, declared later, is still alive,
    // rather than after it.
    service.reset();
}
