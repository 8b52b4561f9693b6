// The audio device page on JACK's dummy backend, made by the audio service as the settings panel
// asks for it: a channel choice reaches the graph and the settings, and connections other
// programs make leave a settled routing alone.
#include "settings_ui/AudioDeviceSettingsPanel.h"
#include "settings_ui/DeviceSelectorFactory.h"
#include "settings_ui/NoneItemText.h"
#include "settings_ui/ZephyneAudioDeviceSelector.h"

#include "audio/ZephyneAudioService.h"
#include "services/PropertiesFileManager.h"

#include "tests/support/ComboBoxItems.h"
#include "tests/support/JackTestSupport.h"
#include "tests/support/JackVoiceClient.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

using ambrel::PropertiesFileManager;
using ambrel::ZephyneAudioDeviceSelector;
using ambrel::ZephyneAudioService;
using testsupport::chooseItem;
using testsupport::JackDummyServer;
using testsupport::pump;
using testsupport::pumpUntil;
using testsupport::run;

namespace
{

// Whether the graph feeds that input position to the voice chain.
bool voiceComesFrom (ZephyneAudioService& service, int position)
{
    const auto input = service.getProcessorNode (ProcessorType::AudioInput)->nodeID;
    const auto meter = service.getProcessorNode (ProcessorType::InputMeter)->nodeID;
    return service.getGraph().isConnected ({ { input, position }, { meter, 0 } });
}
} // namespace

TEST (DevicePageOnJack, ChoosingAVoiceChannelRewiresTheGraphAndIsSaved)
{
    JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    testsupport::ScopedHome home;
    auto* store = PropertiesFileManager::getInstance();
    juce::PropertiesFile file (PropertiesFileManager::getDefaultSettingsFile(),
                               PropertiesFileManager::getSettingsFileOptions());
    store->setPropertiesFile (&file);
    store->loadSettings();
    store->clearSections();
    testsupport::storeJackDeviceSetup (*store); // four inputs, voice on the first

    ZephyneAudioService service;
    ambrel::installDeviceSelectorFactory (service);
    int rebuilt = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    ASSERT_TRUE (pumpUntil ("the graph built for the device", [&rebuilt] { return rebuilt > 0; }));
    ASSERT_TRUE (voiceComesFrom (service, 0));

    auto component = service.createDeviceSelector();
    auto& page = dynamic_cast<ZephyneAudioDeviceSelector&> (*component);
    auto& routing = page.getRoutingPanel();
    EXPECT_EQ (routing.getVoiceBox().getText(), "capture_1");
    EXPECT_EQ (routing.getVoiceBox().getNumItems(), 5);
    pump (1200); // a refresh of the page's own changes nothing
    EXPECT_EQ (rebuilt, 1);

    chooseItem (routing.getVoiceBox(), "capture_2");
    ASSERT_TRUE (pumpUntil ("the graph rebuilt for the voice's new channel", [&rebuilt] { return rebuilt > 1; }));
    pump (300);
    EXPECT_EQ (service.getRouting(), (AudioRouting { 1, 2, 3, 1 }));
    EXPECT_TRUE (voiceComesFrom (service, 1));
    EXPECT_TRUE (service.isVoiceInputConnected());

    store->saveSettings();
    {
        juce::PropertiesFile written (PropertiesFileManager::getDefaultSettingsFile(),
                                      PropertiesFileManager::getSettingsFileOptions());
        const auto saved = juce::parseXML (
            written.getValue (PropertiesFileManager::getSectionName (PropertiesFileManager::AudioRoutingSetup)));
        ASSERT_NE (saved, nullptr);
        EXPECT_EQ (saved->getIntAttribute ("Voice"), 1);
        EXPECT_EQ (saved->getIntAttribute ("BGMLeft"), 2);
    }

    // The fourth port ticked off in the list: the stereo background loses its right channel.
    auto& settings = dynamic_cast<ambrel::AudioDeviceSettingsPanel&> (*page.getSettingsPanel());
    settings.getInputChannelList()->flipEnablement (3);
    ASSERT_TRUE (pumpUntil ("the background's right channel dropped and the graph rebuilt",
                            [&] { return service.getRouting().bgmRight == -1 && rebuilt > 2; }));
    pump (1200);
    const auto settled = rebuilt;
    EXPECT_EQ (service.getRouting(), (AudioRouting { 1, 2, -1, 1 }));
    EXPECT_EQ (routing.getBGMRightBox().getText(), ambrel::getNoneItemText());

    // Another program connects that port again, above every routed one: the page refills its
    // boxes, but nothing is rewritten, restarted or rebuilt.
    auto* device = service.getDeviceManager().getCurrentAudioDevice();
    ASSERT_EQ (run ({ "jack_connect", "-s", server.name, "system:capture_4", "Parlune:in_4" }), 0);
    ASSERT_TRUE (pumpUntil ("the fourth input active again",
                            [&] { return device->getActiveInputChannels().countNumberOfSetBits() == 4; }));
    pump (1500);
    EXPECT_EQ (service.getDeviceManager().getCurrentAudioDevice(), device);
    EXPECT_EQ (rebuilt, settled);
    EXPECT_EQ (service.getRouting(), (AudioRouting { 1, 2, -1, 1 }));
    EXPECT_EQ (routing.getBGMRightBox().getNumItems(), 5);

    component.reset();
    store->setPropertiesFile (nullptr);
}

namespace
{
juce::String boxTexts (ambrel::AudioInputRoutingPanel& routing)
{
    return juce::StringArray { routing.getVoiceBox().getText(), routing.getBGMLeftBox().getText(),
                               routing.getBGMRightBox().getText() }
        .joinIntoString (" | ");
}
} // namespace

// Another device type and back: the boxes name the channels of the device of the type chosen, the
// routing survives the round trip, and what other programs had connected to the program's ports
// is connected again.
TEST (DevicePageOnJack, AnotherDeviceTypeAndBackKeepsRoutingAndOtherProgramsConnections)
{
    JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    auto* store = PropertiesFileManager::getInstance();
    store->clearSections();
    testsupport::storeJackDeviceSetup (*store); // voice on capture_1, background on capture_3 and 4

    ZephyneAudioService service;
    ambrel::installDeviceSelectorFactory (service);
    int rebuilt = 0;
    service.onGraphRebuilt = [&rebuilt] { ++rebuilt; };
    ASSERT_TRUE (pumpUntil ("the graph built for the device", [&rebuilt] { return rebuilt > 0; }));
    auto& manager = service.getDeviceManager();

    // A player feeds the background's left input and records the left output.
    testsupport::JackVoiceClient player (std::vector<float> (256, 0.1f), 0);
    ASSERT_TRUE (player.isActive());
    ASSERT_TRUE (player.connectPorts (player.voicePort(), "Parlune:in_3"));
    ASSERT_TRUE (player.connectPorts ("Parlune:out_1", player.capturePort()));
    const juce::StringArray in3 { "parlune-voice:voice", "system:capture_3" };
    const juce::StringArray out1 { "parlune-voice:capture", "system:playback_1" };
    const auto playerConnected = [&]
    {
        return testsupport::jackConnections (server.name, "Parlune:in_3") == in3
               && testsupport::jackConnections (server.name, "Parlune:out_1") == out1;
    };
    // The device may still be following the connections made as it opened, and puts back those of
    // other programs once it has.
    ASSERT_TRUE (testsupport::pumpUntil ("the player connected", playerConnected));

    auto component = service.createDeviceSelector();
    auto& page = dynamic_cast<ZephyneAudioDeviceSelector&> (*component);
    auto& routing = page.getRoutingPanel();
    const juce::String jackNames = "capture_1 | capture_3 | capture_4";
    ASSERT_EQ (boxTexts (routing), jackNames);
    ASSERT_NE (page.getDeviceTypeBox(), nullptr);

    chooseItem (*page.getDeviceTypeBox(), "ALSA");
    ASSERT_TRUE (
        testsupport::pumpUntil ("the ALSA type", [&] { return manager.getCurrentAudioDeviceType() == "ALSA"; }));
    page.refreshControls();
    if (manager.getCurrentAudioDevice() == nullptr)
    {
        const auto none = ambrel::getNoneItemText();
        EXPECT_EQ (boxTexts (routing), none + " | " + none + " | " + none) << "JACK's names on another type";
    }
    EXPECT_EQ (service.getRouting(), (AudioRouting { 0, 2, 3, 1 }));

    chooseItem (*page.getDeviceTypeBox(), "JACK");
    ASSERT_TRUE (testsupport::pumpUntil (
        "JACK open again",
        [&] { return manager.getCurrentAudioDeviceType() == "JACK" && manager.getCurrentAudioDevice() != nullptr; }));
    EXPECT_TRUE (testsupport::pumpUntil ("the player connected again", playerConnected));
    page.refreshControls();
    EXPECT_EQ (boxTexts (routing), jackNames);
    EXPECT_EQ (service.getRouting(), (AudioRouting { 0, 2, 3, 1 }));
    EXPECT_TRUE (service.isBGMInputConnected());

    component.reset();
}
