#pragma once

#include "settings_ui/InformationUI.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AudioService;

namespace ambrel
{

class PupackManager;
class PupackSelectorEditor;

// The settings panel, laid over the whole main UI while it is open: a title strip with the gear
// that closes it; the package page on the left; the device page, the extra pages of the run
// mode and (normal run mode) the information strip on the right. Built anew at every opening;
// both its construction and its destruction write the settings file. Message thread only.
class ApplicationSettingsUI : public juce::Component
{
public:
    ApplicationSettingsUI (AudioService& audioService, PupackManager& library);
    ~ApplicationSettingsUI() override;

    // The pages stay owned by the caller, which keeps them from overlay to overlay; a page
    // deleted while the overlay is open is simply left out.
    void setExtraPages (const juce::Array<juce::Component*>& pages);

    void closeButtonClicked();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // Where everything goes in an overlay of that size, for the design width and the centre
    // of the overlay's parent (in the overlay's coordinates).
    struct Layout
    {
        juce::Rectangle<int> title, closeButton, packagePage, devicePage, informationStrip;
        juce::Array<juce::Rectangle<int>> extraPages;
    };

    static Layout computeLayout (int width, int height, int designWidth, juce::Point<float> centre, int numExtraPages,
                                 int informationHeight);

    juce::Component* getDevicePage() const noexcept { return devicePage.get(); }
    PupackSelectorEditor* getPackagePage() const noexcept { return packagePage.get(); }
    InformationUI& getInformationStrip() noexcept { return informationStrip; }

private:
    PupackManager& library;
    std::unique_ptr<juce::Component> devicePage;
    std::unique_ptr<PupackSelectorEditor> packagePage;
    juce::Array<juce::Component::SafePointer<juce::Component>> extraPages;
    InformationUI informationStrip;
    juce::Label title;
    juce::ImageButton closeButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationSettingsUI)
};

} // namespace ambrel
