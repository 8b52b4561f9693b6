#pragma once
// The settings overlay as the main UI container opens it, in a stand-in host of the default
// window's size: the services of a run mode, the extra pages of that mode (built once, kept
// from overlay to overlay) and the overlay while the panel is open.

#include "settings_ui/ApplicationSettingsUI.h"
#include "settings_ui/AudioRecorderEditor.h"
#include "settings_ui/DeviceSelectorFactory.h"
#include "settings_ui/ZephyneOSCRecieverEditor.h"

#include "audio/ZephyneAudioService.h"
#include "services/ZephyneOSCReciever.h"

#include "tests/support/SettingsPanelSession.h"
#include "tests/support/StandInUIHost.h"

#include <memory>

namespace testsupport
{

// The main UI container's part: the services, the extra pages of the run mode (built once),
// and an overlay over the host's whole area while the panel is open.
struct OverlaySession : SettingsPanelSession
{
    explicit OverlaySession (RunMode mode)
        : SettingsPanelSession (mode)
    {
        // As the application does: the device page is the settings panel's own.
        ambrel::installDeviceSelectorFactory (service);

        ambrel::ZephyneOSCReciever::Environment environment;
        environment.runMode = mode;
        environment.store = &launch.store;
        environment.showError = [] (const juce::String&, const juce::String&, const juce::String&) {};
        receiver = std::make_unique<ambrel::ZephyneOSCReciever> (environment);

        if (mode == RunMode::develop)
            pages.add (ownedPages.add (recorderPage = new ambrel::AudioRecorderEditor (service)));

        if (mode != RunMode::normal)
            pages.add (ownedPages.add (oscPage = new ambrel::ZephyneOSCRecieverEditor (*receiver)));

        host.setSize (defaultWindowWidth, defaultWindowHeight);
        host.onShowSettings = [this] (bool show)
        {
            if (show)
                open();
            else
                close();
        };
    }

    ~OverlaySession()
    {
        overlay.reset();
        deletePages();
        receiver.reset();
    }

    void deletePages()
    {
        ownedPages.clear();
        recorderPage = nullptr;
        oscPage = nullptr;
    }

    void open()
    {
        overlay.reset();
        overlay = std::make_unique<ambrel::ApplicationSettingsUI> (service, library());
        overlay->setExtraPages (pages);
        host.addAndMakeVisible (*overlay);
        overlay->setBounds (host.getLocalBounds());
    }

    void close() { overlay.reset(); }

    ambrel::ZephyneAudioService service;
    std::unique_ptr<ambrel::ZephyneOSCReciever> receiver;
    juce::OwnedArray<juce::Component> ownedPages;
    juce::Array<juce::Component*> pages;
    ambrel::AudioRecorderEditor* recorderPage = nullptr;
    ambrel::ZephyneOSCRecieverEditor* oscPage = nullptr;
    StandInUIHost host;
    std::unique_ptr<ambrel::ApplicationSettingsUI> overlay;
};

} // namespace testsupport
