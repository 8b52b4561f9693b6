#include "settings_ui/ApplicationSettingsUI.h"

#include "settings_ui/PupackSelectorEditor.h"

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

    packagePage = std::make_unique<PupackSelectorEditor> (*library.getPupackSelectorViewModel());
    addAndMakeVisible (*packagePage);

    devicePage = audioService.createDeviceSelector();

    if (devicePage != nullptr)
        addAndMakeVisible (*devicePage);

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
    devicePage.reset();
}

void ApplicationSettingsUI::setExtraPages (const juce::Array<juce::Component*>& pages)
{
    for (auto& page : extraPages)
        if (page != nullptr)
            removeChildComponent (page.getComponent());

    extraPages.clear();

    for (auto* page : pages)
    {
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

ApplicationSettingsUI::Layout ApplicationSettingsUI::computeLayout (int w, int h, int designWidth,
                                                                    juce::Point<float> centre, int numExtraPages,
                                                                    int informationHeight)
{
    Layout layout;
    const int designHeight = getWindowHeightForWidth (designWidth);

    for (int i = 0; i < numExtraPages; ++i)
        layout.extraPages.add ({});

    // Nothing to lay out in an empty overlay, and no proportion to keep without a design.
    if (w <= 0 || h <= 0 || designWidth <= 0 || designHeight <= 0)
        return layout;

    const double aspect = (double) designWidth / designHeight;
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

    const double boxX = centre.x - boxWidth / 2.0;
    const int boxY = juce::roundToInt (centre.y - boxHeight / 2.0);
    const int boxH = juce::roundToInt (boxHeight);
    const int contentX = juce::roundToInt (boxX + 0.0139 * boxWidth);
    const int contentW = juce::jmax (0, juce::roundToInt (boxWidth * 0.9722));
    const int strip = juce::roundToInt (juce::jmin (boxHeight, 0.156 * h));

    layout.title = { contentX, boxY, contentW, strip };

    const int reserved = juce::jmin (contentW, strip + contentW / 3);
    const int side = juce::jmin (strip, contentW - reserved);
    layout.closeButton = { contentX + contentW - side + 12, boxY + 12, juce::jmax (side - 24, 0),
                           juce::jmax (strip - 24, 0) };

    const int bodyY = boxY + strip;
    const int body = boxH - strip;
    const int left = contentW / 2;
    layout.packagePage = { contentX, bodyY, left, body };

    const int rightX = contentX + left;
    const int rightW = contentW - left;
    const int deviceHeight = juce::jmin (body, (int) (0.7 * body));
    layout.devicePage = { rightX, bodyY, rightW, deviceHeight };

    const int rest = body - deviceHeight;
    const int gap = juce::jmin (rest, (int) (0.35 * rest));
    const int pageHeight = (rest - gap) / 2;
    int y = bodyY + deviceHeight + gap;
    int remaining = rest - gap;

    for (auto& page : layout.extraPages)
    {
        const int height = juce::jmin (remaining, pageHeight);
        page = { rightX, y, rightW, height };
        y += height;
        remaining -= height;
    }

    layout.informationStrip = { rightX, bodyY + body - informationHeight, rightW, informationHeight };
    return layout;
}

void ApplicationSettingsUI::resized()
{
    auto centre = getLocalBounds().toFloat().getCentre();

    if (auto* parent = getParentComponent())
        centre = getLocalPoint (parent, parent->getLocalBounds().toFloat().getCentre());

    const auto layout = computeLayout (getWidth(), getHeight(), getDefaultWindowWidth(), centre, extraPages.size(),
                                       informationStrip.getPreferredHeight());

    title.setBounds (layout.title);
    closeButton.setBounds (layout.closeButton);
    packagePage->setBounds (layout.packagePage);

    // The device page then sets its own height to what its controls need.
    if (devicePage != nullptr)
        devicePage->setBounds (layout.devicePage);

    for (int i = 0; i < extraPages.size(); ++i)
        if (auto* page = extraPages.getReference (i).getComponent())
            page->setBounds (layout.extraPages[i]);

    informationStrip.setBounds (layout.informationStrip);
}

} // namespace ambrel
