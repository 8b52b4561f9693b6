#pragma once

#include "ui/UIHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ambrel
{

class ApplicationSettingsUI;
class AuxInputUI;
class BackGroundUI;
class CautionUI;
class DuckingUI;
class FooterUI;
class HeaderUI;
class MixLevelUI;
class NoiseGateUI;
class OutputUI;
class PupackManager;
class ReverbUI;
class SignalFlowUI;
class VoiceInputUI;
class VoiceModelUI;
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
    BackGroundUI& getBackGroundUI() const noexcept { return *backGroundUI; }
    DuckingUI& getDuckingUI() const noexcept { return *duckingUI; }
    FooterUI& getFooterUI() const noexcept { return *footerUI; }
    HeaderUI& getHeaderUI() const noexcept { return *headerUI; }
    MixLevelUI& getMixLevelUI() const noexcept { return *mixLevelUI; }
    NoiseGateUI& getNoiseGateUI() const noexcept { return *noiseGateUI; }
    OutputUI& getOutputUI() const noexcept { return *outputUI; }
    ReverbUI& getReverbUI() const noexcept { return *reverbUI; }
    VoiceInputUI& getVoiceInputUI() const noexcept { return *voiceInputUI; }
    VoiceModelUI& getVoiceModelUI() const noexcept { return *voiceModelUI; }
    SignalFlowUI& getSignalFlowUI() const noexcept { return *signalFlowUI; }
    CautionUI& getCautionUI() const noexcept { return *cautionUI; }
    ApplicationSettingsUI* getSettingsOverlay() const noexcept { return settingsOverlay.get(); }

    // The panels that work on the background input: enabled only while one is routed.
    juce::Array<juce::Component*> getBackgroundInputPanels() const;

private:
    ZephyneAudioService& audioService;
    PupackManager& pupackManager;

    std::unique_ptr<ApplicationSettingsUI> settingsOverlay;

    std::unique_ptr<AuxInputUI> auxInputUI;
    std::unique_ptr<BackGroundUI> backGroundUI;
    std::unique_ptr<DuckingUI> duckingUI;
    std::unique_ptr<FooterUI> footerUI;
    std::unique_ptr<HeaderUI> headerUI;
    std::unique_ptr<MixLevelUI> mixLevelUI;
    std::unique_ptr<NoiseGateUI> noiseGateUI;
    std::unique_ptr<OutputUI> outputUI;
    std::unique_ptr<ReverbUI> reverbUI;
    std::unique_ptr<VoiceInputUI> voiceInputUI;
    std::unique_ptr<VoiceModelUI> voiceModelUI;
    std::unique_ptr<SignalFlowUI> signalFlowUI;
    std::unique_ptr<CautionUI> cautionUI;

    juce::OwnedArray<juce::Component> settingsPages;
    int refreshCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephyneUI)
};

} // namespace ambrel
