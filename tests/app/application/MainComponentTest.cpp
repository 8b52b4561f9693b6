// The main window made in the test's own process, as start-up makes it: the services in order,
// the commands on the keys and the menu bar, the UI's layout and refresh, and the order in which
// everything goes again.
#include "app/MainComponent.h"
#include "app/MainWindow.h"
#include "app/ZephyneCommandInvoker.h"
#include "app/ZephyneMenuBarModel.h"
#include "app/ZephyneUI.h"
#include "audio/ZephyneAudioService.h"
#include "services/CommandID.h"
#include "services/PupackManager.h"
#include "services/ZephyneOSCReciever.h"
#include "settings_ui/ApplicationSettingsUI.h"
#include "settings_ui/AudioRecorderEditor.h"
#include "settings_ui/ZephyneOSCRecieverEditor.h"
#include "ui/AuxInputUI.h"
#include "ui/BackGroundUI.h"
#include "ui/CautionUI.h"
#include "ui/DuckingUI.h"
#include "ui/FooterUI.h"
#include "ui/HeaderUI.h"
#include "ui/MixLevelUI.h"
#include "ui/NoiseGateUI.h"
#include "ui/OutputUI.h"
#include "ui/ReverbUI.h"
#include "ui/SignalFlowUI.h"
#include "ui/VoiceInputUI.h"
#include "ui/VoiceModelUI.h"
#include "ui/WindowSizes.h"

#include "tests/support/InProcessApplication.h"
#include "tests/support/JackTestSupport.h"
#include "tests/support/MainUILayout.h"
#include "tests/support/Waiting.h"

#include <gtest/gtest.h>

using ambrel::MainWindow;
using ambrel::PropertiesFileManager;
using testsupport::InProcessApplication;
using testsupport::pump;
using testsupport::pumpUntil;

TEST (MainComponent, StartsTheServicesBehindAWindowOfTheDefaultSize)
{
    testsupport::NoJackServer noDevice;
    InProcessApplication application;
    MainWindow window ("Parlune", application.settings.get());

    ASSERT_TRUE (window.isStarted());
    EXPECT_TRUE (window.isVisible());
    EXPECT_EQ (window.getName(), "Parlune");

    // The virtual screen is 1920 x 1080: the content is the default 1344 x 840.
    auto* main = window.getMainComponent();
    ASSERT_NE (main, nullptr);
    EXPECT_EQ (main->getBounds().withZeroOrigin(), juce::Rectangle<int> (1344, 840));
    ASSERT_NE (main->getUI(), nullptr);
    EXPECT_EQ (main->getUI()->getBounds(), main->getLocalBounds());
    EXPECT_TRUE (main->getUI()->isVisible());
    EXPECT_TRUE (main->isOpaque());

    ASSERT_NE (main->getAudioService(), nullptr);
    ASSERT_NE (main->getPupackManager(), nullptr);
    EXPECT_EQ (main->getPupackManager()->getNumPupackInfos(), 18);

    // Every command is on the command manager with its key, the invoker first in line, and the
    // menu bar lists the commands.
    auto* commands = main->getCommandManager();
    ASSERT_NE (commands, nullptr);
    EXPECT_EQ (commands->getNumCommands(), 24);
    EXPECT_EQ (commands->getFirstCommandTarget (CommandID::exitApp), main->getCommandInvoker());
    EXPECT_EQ (
        commands->getKeyMappings()->findCommandForKeyPress (juce::KeyPress ('1', juce::ModifierKeys::ctrlModifier, 0)),
        CommandID::selectModelOrder1);
    auto* menuBarComponent = dynamic_cast<juce::MenuBarComponent*> (window.getMenuBarComponent());
    ASSERT_NE (menuBarComponent, nullptr);
    auto* menuBar = dynamic_cast<ambrel::ZephyneMenuBarModel*> (menuBarComponent->getModel());
    ASSERT_NE (menuBar, nullptr);
    EXPECT_EQ (menuBar->getMenuForIndex (0, {}).getNumItems(), 2); // and a separator

    // The receiver waits for its page; the normal mode has no extra pages.
    ASSERT_NE (main->getOSCReceiver(), nullptr);
    EXPECT_FALSE (main->getOSCReceiver()->isConnected());
    EXPECT_EQ (main->getUI()->getSettingsPages().size(), 0);

    // No device: the banner shows the cautions after the first refresh.
    ASSERT_TRUE (pumpUntil ("a refresh after the first", [main] { return main->getUI()->getRefreshCount() > 1; }));
    ASSERT_TRUE (pumpUntil ("the caution banner", [main] { return main->getUI()->getCautionUI().isVisible(); }));
    EXPECT_EQ (main->getUI()->getCautionUI().getMessageLabel().getText(), "Please setup Audio Device (Output)");
}

TEST (MainComponent, TenNotificationsCauseOneRefresh)
{
    testsupport::NoJackServer noDevice;
    InProcessApplication application;
    MainWindow window ("Parlune", application.settings.get());
    auto* main = window.getMainComponent();
    ASSERT_NE (main, nullptr);

    pump (300);
    auto& ui = *main->getUI();
    const int before = ui.getRefreshCount();

    auto& service = *main->getAudioService();
    for (int i = 0; i < 10; ++i)
    {
        const std::function<void()>* callbacks[] = { &service.onGraphRebuilt, &service.onRoutingChanged,
                                                     &service.onStateChanged };
        (*callbacks[i % 3])();
    }

    EXPECT_EQ (ui.getRefreshCount(), before);
    pump (300);
    EXPECT_EQ (ui.getRefreshCount(), before + 1);
}

TEST (MainComponent, GoesInOrderWithEverySectionWritten)
{
    testsupport::NoJackServer noDevice;
    InProcessApplication application;
    auto& store = InProcessApplication::store();
    auto window = std::make_unique<MainWindow> ("Parlune", application.settings.get());
    pump (300);

    // The window's menu bar and key mappings refer to what the content owns: both are detached
    // before the content goes, while the window itself is still whole.
    window->clearContentComponent();
    EXPECT_EQ (window->getMenuBarComponent(), nullptr);

    // A key press to the window now finds no listener of the deleted command manager.
    ASSERT_NE (window->getPeer(), nullptr);
    window->getPeer()->handleKeyPress (juce::KeyPress ('1', juce::ModifierKeys::ctrlModifier, 0));
    window.reset();

    // Each service wrote its sections as it went.
    for (auto section : { PropertiesFileManager::AudioRoutingSetup, PropertiesFileManager::AudioRecorderSetup,
                          PropertiesFileManager::AudioProcessorParameters, PropertiesFileManager::OSCSetup })
        EXPECT_NE (store.getSection (PropertiesFileManager::getSectionName (section)), nullptr)
            << PropertiesFileManager::getSectionName (section);
}

TEST (ZephyneUI, LaysThePanelsOutInTheDesignProportions)
{
    testsupport::NoJackServer noDevice;
    InProcessApplication application;
    MainWindow window ("Parlune", application.settings.get());
    auto& ui = *window.getMainComponent()->getUI();

    // The default window: content equals the whole UI. Margin 18.68, inner width 1306.64,
    // header 131.04 high, top row 438.16, footer 33.6, bottom row 237.2.
    ui.setSize (1344, 840);
    EXPECT_EQ (ui.getHeaderUI().getBounds(), juce::Rectangle<int> (19, 0, 1307, 131));
    EXPECT_EQ (ui.getFooterUI().getBounds(), juce::Rectangle<int> (19, 806, 1307, 34));
    EXPECT_EQ (ui.getAuxInputUI().getBounds(), juce::Rectangle<int> (19, 569, 166, 237));
    EXPECT_EQ (ui.getVoiceInputUI().getBounds(), juce::Rectangle<int> (19, 131, 333, 438));
    EXPECT_EQ (ui.getVoiceModelUI().getBounds(), juce::Rectangle<int> (351, 131, 538, 438));
    EXPECT_EQ (ui.getCautionUI().getBounds(), ui.getLocalBounds());
    EXPECT_EQ (ui.getSignalFlowUI().getBounds(), ui.getLocalBounds());

    // Wider, taller and tiny windows: the content keeps its proportions, centred; only the
    // background and the caution banner reach the bands beside it.
    for (auto size : { juce::Point<int> (1344, 840), juce::Point<int> (1920, 840), juce::Point<int> (1344, 1100),
                       juce::Point<int> (3456, 2160), juce::Point<int> (7, 3) })
    {
        SCOPED_TRACE (size.toString());
        ui.setSize (size.x, size.y);
        const auto expected = testsupport::mainUILayout (size.x, size.y, getDefaultWindowWidth());
        const std::pair<juce::Component*, juce::Rectangle<int>> panels[] = {
            { &ui.getHeaderUI(), expected.header },         { &ui.getVoiceInputUI(), expected.voiceInput },
            { &ui.getVoiceModelUI(), expected.voiceModel }, { &ui.getOutputUI(), expected.output },
            { &ui.getFooterUI(), expected.footer },         { &ui.getAuxInputUI(), expected.auxInput },
            { &ui.getDuckingUI(), expected.ducking },       { &ui.getMixLevelUI(), expected.mixLevel },
            { &ui.getReverbUI(), expected.reverb },         { &ui.getNoiseGateUI(), expected.noiseGate },
            { &ui.getSignalFlowUI(), expected.content },    { &ui.getBackGroundUI(), expected.whole },
            { &ui.getCautionUI(), expected.whole },
        };
        for (const auto& [panel, bounds] : panels)
            EXPECT_EQ (panel->getBounds(), bounds) << panel->getName();
    }

    ui.setSize (1920, 840);
    const int left = ui.getHeaderUI().getX();
    const int right = 1920 - ui.getHeaderUI().getRight();
    EXPECT_NEAR (left, right, 1);
    EXPECT_GT (left, 200);
}

TEST (ZephyneUI, BackgroundInputPanelsFollowTheRouting)
{
    InProcessApplication application;
    testsupport::JackDummyServer server;
    ASSERT_TRUE (server.isRunning()) << server.whyNotRunning();
    // Voice on input 1, a stereo background on inputs 3 and 4.
    testsupport::storeJackDeviceSetup (InProcessApplication::store());

    MainWindow window ("Parlune", application.settings.get());
    auto* main = window.getMainComponent();
    auto& service = *main->getAudioService();
    auto& ui = *main->getUI();

    auto panelsEnabled = [&ui]
    {
        juce::Array<bool> states;
        for (auto* panel : ui.getBackgroundInputPanels())
            states.add (panel->isEnabled());
        return states;
    };

    ASSERT_TRUE (pumpUntil ("the background input connected and its panels there",
                            [&] { return service.isBGMInputConnected() && panelsEnabled().size() > 0; }));
    ASSERT_TRUE (pumpUntil ("every background panel enabled", [&] { return ! panelsEnabled().contains (false); }));

    // The routing panel's way: edit the record, close and reopen the device.
    const int refreshes = ui.getRefreshCount();
    service.getRouting().bgmLeft = -1;
    service.getRouting().bgmRight = -1;
    auto& devices = service.getDeviceManager();
    devices.closeAudioDevice();
    devices.restartLastAudioDevice();
    ASSERT_TRUE (pumpUntil ("a refresh with the background input gone",
                            [&] { return ui.getRefreshCount() > refreshes && ! service.isBGMInputConnected(); }));
    ASSERT_TRUE (pumpUntil ("every background panel disabled", [&] { return ! panelsEnabled().contains (true); }));

    service.getRouting().bgmLeft = 2;
    devices.closeAudioDevice();
    devices.restartLastAudioDevice();
    ASSERT_TRUE (
        pumpUntil ("every background panel enabled again", [&] { return ! panelsEnabled().contains (false); }));
}

TEST (ZephyneUI, OneSettingsOverlayAtATimeWithTheRunModesPages)
{
    for (auto mode : { RunMode::normal, RunMode::client, RunMode::develop })
    {
        SCOPED_TRACE ((int) mode);
        testsupport::NoJackServer noDevice;
        InProcessApplication application (mode);
        MainWindow window ("Parlune", application.settings.get());
        auto* main = window.getMainComponent();
        auto& ui = *main->getUI();

        // The pages are made once, at start-up.
        const auto& pages = ui.getSettingsPages();
        ASSERT_EQ (pages.size(), mode == RunMode::normal ? 0 : mode == RunMode::client ? 1 : 2);
        if (mode == RunMode::develop)
            EXPECT_NE (dynamic_cast<ambrel::AudioRecorderEditor*> (pages[0]), nullptr);
        if (mode != RunMode::normal)
            EXPECT_NE (dynamic_cast<ambrel::ZephyneOSCRecieverEditor*> (pages.getLast()), nullptr);

        auto overlays = [&ui]
        {
            int count = 0;
            for (auto* child : ui.getChildren())
                count += dynamic_cast<ambrel::ApplicationSettingsUI*> (child) != nullptr ? 1 : 0;
            return count;
        };

        // The shortcut's command, then the header's gear: one overlay, on top, over everything.
        ASSERT_TRUE (main->getCommandManager()->invokeDirectly (CommandID::showSettingsUI, false));
        auto* first = ui.getSettingsOverlay();
        ASSERT_NE (first, nullptr);
        const_cast<juce::ImageButton&> (ui.getHeaderUI().getSettingsButton()).triggerClick();
        pump (200);
        EXPECT_EQ (overlays(), 1);
        ASSERT_NE (ui.getSettingsOverlay(), nullptr);
        EXPECT_TRUE (ui.isSettingsShown());
        EXPECT_EQ (ui.getChildren().getLast(), ui.getSettingsOverlay());
        EXPECT_EQ (ui.getSettingsOverlay()->getBounds(), ui.getLocalBounds());

        // The pages in the overlay, the recorder above the OSC page.
        for (auto* page : pages)
        {
            EXPECT_EQ (page->getParentComponent(), ui.getSettingsOverlay());
            EXPECT_TRUE (page->isVisible());
        }
        if (pages.size() == 2)
            EXPECT_LT (pages[0]->getY(), pages[1]->getY());

        // Its own gear closes it; the pages stay for the next one.
        ui.getSettingsOverlay()->closeButtonClicked();
        EXPECT_EQ (ui.getSettingsOverlay(), nullptr);
        EXPECT_EQ (overlays(), 0);
        EXPECT_FALSE (ui.isSettingsShown());
        for (auto* page : pages)
            EXPECT_EQ (page->getParentComponent(), nullptr);

        // The shortcut toggles.
        main->getCommandManager()->invokeDirectly (CommandID::showSettingsUI, false);
        ASSERT_NE (ui.getSettingsOverlay(), nullptr);
        for (auto* page : pages)
            EXPECT_EQ (page->getParentComponent(), ui.getSettingsOverlay());
        main->getCommandManager()->invokeDirectly (CommandID::showSettingsUI, false);
        EXPECT_EQ (ui.getSettingsOverlay(), nullptr);
    }
}

TEST (MainWindow, FitsTheDisplayItIsMovedToAndComesBackOnScreen)
{
    testsupport::NoJackServer noDevice;
    InProcessApplication application;

    // A 3840 x 2160 main display and a 1600 x 900 one to its right, in place of the virtual
    // screen (the virtual display cannot place two screens side by side).
    auto& displays = const_cast<juce::Displays&> (juce::Desktop::getInstance().getDisplays());
    auto display = [] (juce::Rectangle<int> area, bool isMain)
    {
        juce::Displays::Display d;
        d.totalArea = d.userArea = area;
        d.topLeftPhysical = area.getTopLeft();
        d.isMain = isMain;
        d.scale = 1.0;
        d.dpi = 96.0;
        return d;
    };
    displays.displays = { display ({ 0, 0, 3840, 2160 }, true), display ({ 3840, 0, 1600, 900 }, false) };

    {
        MainWindow window ("Parlune", application.settings.get());
        ASSERT_TRUE (window.isStarted());
        const int menuBar = window.getHeight() - window.getMainComponent()->getHeight();
        EXPECT_EQ (window.getWidth(), 2688);

        // Onto the smaller display: 0.7 of its width, the minimum following that display rather
        // than staying at half of 3840, which would make the window wider than the display.
        window.setTopLeftPosition (3900, 50);
        EXPECT_EQ (window.getWidth(), 1120);
        EXPECT_NEAR (window.getHeight(), 1120.0 * (1680 + menuBar) / 2688, 1.0);
        EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), 1065);

        // Back on the large display the minimum follows it again.
        window.setTopLeftPosition (100, 100);
        EXPECT_EQ (window.getConstrainer()->getMinimumWidth(), 1920);

        // Dragged off every display: where the framework leaves it, its top edge (no window
        // manager here, so no title bar above it) can still be grabbed on a display.
        window.setTopLeftPosition (9000, 5000);
        window.keepWindowOnScreen();
        const auto top = window.getBounds().withHeight (1).translated (0, -1);
        EXPECT_TRUE (top.intersects (displays.displays[0].userArea) || top.intersects (displays.displays[1].userArea))
            << window.getBounds().toString();
    }

    displays.refresh();
}
