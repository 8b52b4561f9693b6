#pragma once

#include "ui/UIHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ambrel
{

class AuxInputUI;
class BackGroundUI;
class CautionUI;
class FooterUI;
class HeaderUI;
class PupackManager;
class ZephyneAudioService;

// The main UI container: the main window's panels, laid out in a centred rectangle of the
// default window's proportions, and the settings overlay over all of them while it is open.
// Owns the run mode's extra settings pages, which every new overlay shows. Message thread only.
class ZephyneUI : public juce::Component, public juce::ChangeListener, public UIHost
{
public:
    ZephyneUI (ZephyneAudioService& audioService, PupackManager& pupackManager);
    ~ZephyneUI() override;

    // Every panel pulls its state from the services.
    void refreshAll();
    int getRefreshCount() const noexcept { return refreshCount; }

    void showSettings (bool show) override;
    bool isSettingsShown() const override;
    int getUIReferenceHeight() const override { return getHeight(); }

    // Takes ownership; every later overlay shows the page.
    void addSettingsPage (std::unique_ptr<juce::Component> page);
    const juce::OwnedArray<juce::Component>& getSettingsPages() const noexcept { return settingsPages; }

    void paint (juce::Graphics& g) override;
    void resized() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override { refreshAll(); }

    AuxInputUI& getAuxInputUI() const noexcept { return *auxInputUI; }
    CautionUI& getCautionUI() const noexcept { return *cautionUI; }
    HeaderUI& getHeaderUI() const noexcept { return *headerUI; }
    FooterUI& getFooterUI() const noexcept { return *footerUI; }
    juce::Component* getSettingsOverlay() const noexcept { return settingsOverlay.get(); }

    // The panels that work on the background input: enabled only while one is routed.
    juce::Array<juce::Component*> getBackgroundInputPanels() const;

private:
    ZephyneAudioService& audioService;
    PupackManager& pupackManager;

    // TODO(settingspages): ApplicationSettingsUI in place of the plain component.
    std::unique_ptr<juce::Component> settingsOverlay;

    std::unique_ptr<AuxInputUI> auxInputUI;
    std::unique_ptr<BackGroundUI> backGroundUI;
    // TODO(panels): DuckingUI
    std::unique_ptr<FooterUI> footerUI;
    std::unique_ptr<HeaderUI> headerUI;
    // TODO(panels): MixLevelUI, NoiseGateUI, OutputUI, ReverbUI, VoiceInputUI, VoiceModelUI, SignalFlowUI
    std::unique_ptr<CautionUI> cautionUI;

    juce::OwnedArray<juce::Component> settingsPages;
    int refreshCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephyneUI)
};

} // namespace ambrel
