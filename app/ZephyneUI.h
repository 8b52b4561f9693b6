#pragma once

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
#include "ui/UIHost.h"
#include "ui/VoiceInputUI.h"
#include "ui/VoiceModelUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ambrel
{

class ApplicationSettingsUI;
class PngDecodesAhead;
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

    // Starts decoding the large pictures that a main UI of that size shows first, so that they are
    // ready, or nearly, when it is made.
    static void decodeSkinAhead (PngDecodesAhead& decodes, juce::Rectangle<int> size);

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

    AuxInputUI& getAuxInputUI() noexcept { return auxInputUI; }
    BackGroundUI& getBackGroundUI() noexcept { return backGroundUI; }
    DuckingUI& getDuckingUI() noexcept { return duckingUI; }
    FooterUI& getFooterUI() noexcept { return footerUI; }
    HeaderUI& getHeaderUI() noexcept { return headerUI; }
    MixLevelUI& getMixLevelUI() noexcept { return mixLevelUI; }
    NoiseGateUI& getNoiseGateUI() noexcept { return noiseGateUI; }
    OutputUI& getOutputUI() noexcept { return outputUI; }
    ReverbUI& getReverbUI() noexcept { return reverbUI; }
    VoiceInputUI& getVoiceInputUI() noexcept { return voiceInputUI; }
    VoiceModelUI& getVoiceModelUI() noexcept { return voiceModelUI; }
    SignalFlowUI& getSignalFlowUI() noexcept { return signalFlowUI; }
    CautionUI& getCautionUI() noexcept { return cautionUI; }
    ApplicationSettingsUI* getSettingsOverlay() const noexcept { return settingsOverlay.get(); }

    // The panels that work on the background input: enabled only while one is routed.
    juce::Array<juce::Component*> getBackgroundInputPanels();

private:
    ZephyneAudioService& audioService;
    PupackManager& pupackManager;

    // Members go in the reverse of this order: the extra pages first, then the panels from the
    // caution banner back to the AUX input panel, then an open overlay.
    std::unique_ptr<ApplicationSettingsUI> settingsOverlay;

    // In the order of creation.
    AuxInputUI auxInputUI;
    BackGroundUI backGroundUI;
    DuckingUI duckingUI;
    FooterUI footerUI;
    HeaderUI headerUI;
    MixLevelUI mixLevelUI;
    NoiseGateUI noiseGateUI;
    OutputUI outputUI;
    ReverbUI reverbUI;
    VoiceInputUI voiceInputUI;
    VoiceModelUI voiceModelUI; // applies the saved selection: the package opens and the engine is built here
    SignalFlowUI signalFlowUI;
    CautionUI cautionUI;

    juce::OwnedArray<juce::Component> settingsPages;
    int refreshCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZephyneUI)
};

} // namespace ambrel
