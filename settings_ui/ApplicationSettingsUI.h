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
class ApplicationSettingsUI : public juce::Component, private juce::ComponentListener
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

    // What the layout depends on besides the overlay's size.
    struct LayoutRequest
    {
        int width = 0, height = 0;
        int designWidth = 0;
        juce::Point<float> centre; // of the overlay's parent, in the overlay's coordinates
        int numExtraPages = 0;
        int extraPageMinimumHeight = 0; // the least height at which an extra page's text is readable
        int informationHeight = 0;
        bool informationShown = false;
        int deviceHeightNeeded = 0; // what the device page's controls take
    };

    // Where everything goes. The device page's area is the smaller of what it needs and what is
    // left above the extra pages (or the shown information strip); it scrolls inside that.
    struct Layout
    {
        juce::Rectangle<int> title, closeButton, packagePage, devicePage, informationStrip;
        juce::Array<juce::Rectangle<int>> extraPages;
    };

    static Layout computeLayout (const LayoutRequest& request);

    // The smallest text the extra pages may show; they get at least the height that takes.
    static constexpr float minimumReadableTextHeight = 14.0f;

    juce::Component* getDevicePage() const noexcept { return devicePage.get(); }
    juce::Viewport& getDeviceViewport() noexcept { return deviceViewport; }
    PupackSelectorEditor* getPackagePage() const noexcept { return packagePage.get(); }
    InformationUI& getInformationStrip() noexcept { return informationStrip; }

private:
    // The device page sets its own height whenever its controls change.
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    PupackManager& library;
    std::unique_ptr<juce::Component> devicePage;
    std::unique_ptr<PupackSelectorEditor> packagePage;
    juce::Array<juce::Component::SafePointer<juce::Component>> extraPages;
    InformationUI informationStrip;
    juce::Label title;
    juce::ImageButton closeButton;
    juce::Viewport deviceViewport;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationSettingsUI)
};

} // namespace ambrel
