/*
 * Builds the settings overlay from the library's selector view model and the audio service's
 * device selector, and places its parts with the pure computeLayout. Each resized runs that layout
 * twice: the first pass fixes the device column's width, the device page then sets its own height
 * for that width, and the second pass fits that height. The overlay listens to the device page, so
 * when the page changes its own size the layout runs again; layingOut keeps resized from
 * re-entering itself. Extra pages are held by SafePointer, so one deleted elsewhere is skipped
 * without a crash.
 */
#include "settings_ui/ApplicationSettingsUI.h"

#include "settings_ui/PupackSelectorEditor.h"
#include "settings_ui/SettingsPageGrid.h"

#include "audio/AudioService.h"
#include "services/PupackManager.h"
#include "ui/SkinPalette.h"
#include "ui/UIHost.h"
#include "ui/WindowSizes.h"

#include "BinaryData.h"

namespace ambrel
{

ApplicationSettingsUI::ApplicationSettingsUI (AudioService& audioService, PupackManager& packageLibrary)
    : library (packageLibrary)
{
    // Laid out in every run mode, shown in the normal one only.
    if (library.getRunMode() == RunMode::normal)
        addAndMakeVisible (informationStrip);

    title.setText (TRANS ("SettingUI_Title"), juce::dontSendNotification);
    title.setFont (title.getFont().withHeight (32.0f).boldened());
    title.setJustificationType (juce::Justification::centred);
    title.setColour (juce::Label::textColourId, skin::white);

    const auto gear = juce::ImageCache::getFromMemory (BinaryData::symbol_settings_png,
                                                       BinaryData::symbol_settings_pngSize);
    closeButton.setName ("Close Button");
    closeButton.setImages (true, true, true, gear, 1.0f, skin::white, gear, 1.0f, skin::hoverGrey, gear, 1.0f,
                           skin::inactiveGrey, 0.0f);
    closeButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    closeButton.onClick = [this] { closeButtonClicked(); };

    addAndMakeVisible (title);
    addAndMakeVisible (closeButton);

    // The library's view model is dereferenced unchecked, so it must exist before the overlay is
    // built.
    packagePage = std::make_unique<PupackSelectorEditor> (*library.getPupackSelectorViewModel());
    addAndMakeVisible (*packagePage);

    // The device page grows with the device's controls; beyond its share it scrolls.
    deviceViewport.setScrollBarsShown (true, false);
    addAndMakeVisible (deviceViewport);
    devicePage = audioService.createDeviceSelector();

    if (devicePage != nullptr)
    {
        // The viewport does not own the page; devicePage does, which is why the destructor
        // detaches it from the viewport before resetting it.
        deviceViewport.setViewedComponent (devicePage.get(), false);
        devicePage->addComponentListener (this);
    }

    setOpaque (true);
    setBufferedToImage (false);

    library.getPropertiesStore().saveSettings();
}

ApplicationSettingsUI::~ApplicationSettingsUI()
{
    library.getPropertiesStore().saveSettings();

    // The pages go back to their owner as they are; one already deleted is not touched.
    for (auto& page : extraPages)
        if (page != nullptr)
            removeChildComponent (page.getComponent());

    extraPages.clear();

    packagePage.reset();

    // Stops listening and empties the viewport before the page is deleted, so neither keeps a
    // pointer to a deleted component.
    if (devicePage != nullptr)
    {
        devicePage->removeComponentListener (this);
        deviceViewport.setViewedComponent (nullptr, false);
        devicePage.reset();
    }
}

void ApplicationSettingsUI::setExtraPages (const juce::Array<juce::Component*>& pages)
{
    for (auto& page : extraPages)
        if (page != nullptr)
            removeChildComponent (page.getComponent());

    extraPages.clear();

    for (auto* page : pages)
    {
        // Null entries are kept too, so the count passed to computeLayout and the indices of its
        // rectangles match this array.
        extraPages.add (page);

        if (page != nullptr)
            addAndMakeVisible (page);
    }

    resized();
}

void ApplicationSettingsUI::closeButtonClicked()
{
    // The host deletes this overlay: nothing of it may be touched afterwards.
    if (auto* host = UIHost::parentOf (*this))
        host->showSettings (false);
}

void ApplicationSettingsUI::paint (juce::Graphics& g)
{
    g.fillAll (getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

ApplicationSettingsUI::Layout ApplicationSettingsUI::computeLayout (const LayoutRequest& request)
{
    Layout layout;
    const int w = request.width, h = request.height;
    const int designWidth = request.designWidth;
    const int designHeight = getWindowHeightForWidth (designWidth);

    // The rectangles are added before the early return, so resized can index one for every page
    // even when the layout is empty.
    for (int i = 0; i < request.numExtraPages; ++i)
        layout.extraPages.add ({});

    // Nothing to lay out in an empty overlay, and no proportion to keep without a design.
    if (w <= 0 || h <= 0 || designWidth <= 0 || designHeight <= 0)
        return layout;

    const double aspect = (double) designWidth / designHeight;
    // Compares w / h with the design's proportion by cross-multiplying in 64 bits, which avoids
    // both division rounding and int overflow. For example, with a 1000 x 600 design and a 1200 x
    // 600 overlay, wide = 720000 > high = 600000, so the box is bound by the height: 1000 x 600,
    // centred across the width.
    const auto wide = (juce::int64) w * designHeight;
    const auto high = (juce::int64) h * designWidth;

    double boxWidth, boxHeight;

    if (wide > high)
    {
        boxWidth = h * aspect;
        boxHeight = h;
    }
    else if (wide < high)
    {
        boxWidth = w;
        boxHeight = (double) w * designHeight / designWidth;
    }
    else
    {
        boxWidth = aspect * h;
        boxHeight = h;
    }

    const double boxX = request.centre.x - boxWidth / 2.0;
    // The box is centred on the parent's centre, which may differ from the overlay's own centre.
    const int boxY = juce::roundToInt (request.centre.y - boxHeight / 2.0);
    const int boxH = juce::roundToInt (boxHeight);
    const int contentX = juce::roundToInt (boxX + 0.0139 * boxWidth);
    const int contentW = juce::jmax (0, juce::roundToInt (boxWidth * 0.9722));
    const int strip = juce::roundToInt (juce::jmin (boxHeight, 0.156 * h));

    layout.title = { contentX, boxY, contentW, strip };

    // The title keeps at least the strip's height plus a third of the content width. With contentW
    // 900 and strip 90, reserved is 390 and side is 90, so after the 12-pixel margin on each side
    // the button is 66 x 66 at contentX + 822.
    const int reserved = juce::jmin (contentW, strip + contentW / 3);
    const int side = juce::jmin (strip, contentW - reserved);
    layout.closeButton = { contentX + contentW - side + 12, boxY + 12, juce::jmax (side - 24, 0),
                           juce::jmax (strip - 24, 0) };

    const int bodyY = boxY + strip;
    const int body = boxH - strip;
    const int bodyBottom = bodyY + body;
    // The package page takes the left half; an odd pixel goes to the right column.
    const int left = contentW / 2;
    layout.packagePage = { contentX, bodyY, left, body };

    const int rightX = contentX + left;
    const int rightW = contentW - left;
    layout.informationStrip = { rightX, bodyBottom - request.informationHeight, rightW, request.informationHeight };

    // The layout's shares: the device page 70 % of the body, then a gap of 35 % of the rest, then
    // the extra pages half of what remains each. Where that is too little for readable text, the
    // pages take what they need from the top.
    const int deviceSeed = juce::jmin (body, (int) (0.7 * body));
    const int rest = body - deviceSeed;
    const int gap = juce::jmin (rest, (int) (0.35 * rest));
    const int numPages = request.numExtraPages;
    int lowerTop = request.informationShown ? layout.informationStrip.getY() : bodyBottom;

    if (numPages > 0)
    {
        // For example, with body 500, two pages and a minimum of 60: deviceSeed is 350, rest 150
        // and gap 52, so (150 - 52) / 2 = 49 is raised to 60. lowerTop becomes bodyBottom - 120,
        // which is 20 pixels above the share the ratios gave.
        const int pageHeight = juce::jmin (body / numPages,
                                           juce::jmax ((rest - gap) / 2, request.extraPageMinimumHeight));
        lowerTop = juce::jmin (bodyY + deviceSeed + gap, bodyBottom - numPages * pageHeight);
        int y = lowerTop;

        for (auto& page : layout.extraPages)
        {
            // Clamping at bodyBottom keeps the last page inside the body when body / numPages has
            // rounded down.
            const int height = juce::jmin (bodyBottom - y, pageHeight);
            page = { rightX, y, rightW, height };
            y += height;
        }
    }

    // The device area never reaches below lowerTop and is never taller than what the page asked
    // for; a request of 0 on the first pass gives it no height.
    const int deviceHeight = juce::jlimit (0, juce::jmax (0, lowerTop - bodyY), request.deviceHeightNeeded);
    layout.devicePage = { rightX, bodyY, rightW, deviceHeight };
    return layout;
}

void ApplicationSettingsUI::resized()
{
    // While this is set, size changes made here to the device page do not trigger another layout
    // through componentMovedOrResized.
    const juce::ScopedValueSetter<bool> guard (layingOut, true);

    auto centre = getLocalBounds().toFloat().getCentre();

    if (auto* parent = getParentComponent())
        centre = getLocalPoint (parent, parent->getLocalBounds().toFloat().getCentre());

    LayoutRequest request;
    request.width = getWidth();
    request.height = getHeight();
    request.designWidth = getDefaultWindowWidth();
    request.centre = centre;
    request.numExtraPages = extraPages.size();
    request.extraPageMinimumHeight = SettingsPageGrid::heightForTextOfAtLeast (minimumReadableTextHeight);
    request.informationHeight = informationStrip.getPreferredHeight();
    // True only when the constructor added the strip, which happens in the normal run mode.
    request.informationShown = informationStrip.getParentComponent() == this;

    // The device page sets its own height for the column's width: that is what it needs.
    const auto seed = computeLayout (request);

    if (devicePage != nullptr)
    {
        // Only the width matters in this pass; calling resized directly lets the page work out its
        // height even when setSize left its width unchanged.
        devicePage->setSize (seed.devicePage.getWidth(), juce::jmax (1, devicePage->getHeight()));
        devicePage->resized();
        request.deviceHeightNeeded = devicePage->getHeight();
    }

    const auto layout = computeLayout (request);

    title.setBounds (layout.title);
    closeButton.setBounds (layout.closeButton);
    packagePage->setBounds (layout.packagePage);
    deviceViewport.setBounds (layout.devicePage);

    // A scroll bar takes its width from the page.
    if (devicePage != nullptr && request.deviceHeightNeeded > layout.devicePage.getHeight())
        devicePage->setSize (layout.devicePage.getWidth() - deviceViewport.getScrollBarThickness(),
                             devicePage->getHeight());

    // A deleted page's rectangle is simply left unused.
    for (int i = 0; i < extraPages.size(); ++i)
        if (auto* page = extraPages.getReference (i).getComponent())
            page->setBounds (layout.extraPages[i]);

    informationStrip.setBounds (layout.informationStrip);
}

void ApplicationSettingsUI::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // Only resizes made outside this overlay's own layout count, such as the device page growing
    // when its controls change.
    if (wasResized && ! layingOut)
        resized();
}

} // namespace ambrel
