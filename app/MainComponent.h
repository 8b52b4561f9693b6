#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ambrel
{
class MainWindow;
class PupackManager;
class ZephyneAudioService;
class ZephyneCommandInvoker;
class ZephyneMenuBarModel;
class ZephyneOSCReciever;
class ZephyneUI;
}

// The main window's content. Creates, owns and destroys in a fixed order everything that lives as
// long as the window, and turns the audio service's notifications into one refresh of the whole
// UI on the message thread. Message thread only.
class MainComponent : public juce::Component, private juce::AsyncUpdater
{
public:
    // Sizes itself to the default window and installs the menu bar; the services wait for the
    // window's screen check.
    MainComponent (juce::PropertiesFile* userSettings, ambrel::MainWindow& window);
    ~MainComponent() override;

    // Once, after the screen check: audio service, package library, main UI, commands with
    // their keys, OSC receiver and the run mode's extra settings pages, in this order.
    void initialiseServices();

    void paint (juce::Graphics&) override {}
    void resized() override;

    ambrel::ZephyneAudioService* getAudioService() const noexcept { return audioService.get(); }
    ambrel::PupackManager* getPupackManager() const noexcept { return pupackManager.get(); }
    ambrel::ZephyneUI* getUI() const noexcept { return ui.get(); }
    ambrel::ZephyneCommandInvoker* getCommandInvoker() const noexcept { return commandInvoker.get(); }
    juce::ApplicationCommandManager* getCommandManager() const noexcept { return commandManager.get(); }
    ambrel::ZephyneOSCReciever* getOSCReceiver() const noexcept { return oscReceiver.get(); }

private:
    void handleAsyncUpdate() override;

    std::unique_ptr<ambrel::PupackManager> pupackManager;
    std::unique_ptr<ambrel::ZephyneAudioService> audioService;
    std::unique_ptr<ambrel::ZephyneUI> ui;
    std::unique_ptr<ambrel::ZephyneCommandInvoker> commandInvoker;
    std::unique_ptr<juce::ApplicationCommandManager> commandManager;
    std::unique_ptr<ambrel::ZephyneOSCReciever> oscReceiver;
    std::unique_ptr<ambrel::ZephyneMenuBarModel> menuBarModel;
    juce::PropertiesFile* userSettings = nullptr;
    ambrel::MainWindow& window;
    juce::Component* keyListenerOwner = nullptr; // the component the key mappings listen on

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
