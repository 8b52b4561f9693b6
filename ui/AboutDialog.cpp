/*
 * Builds the About box as a column of two images and four centred text lines inside a fixed-width
 * content component, which is wrapped in a viewport and handed to the single-instance alert
 * window. The constructor fills the items, lays them out once, sizes itself to the content's
 * height and only then attaches the viewport. The alert window adds the Close button and turns off
 * Escape.
 */
#include "ui/AboutDialog.h"

#include "ParluneConfig.h"
#include "resources/EmbeddedResources.h"

namespace ambrel
{

namespace
{
// getNamedResource writes the byte count into size. A name that is not in the bundle gives an
// empty Image instead of an error, so the dialog still opens with a blank image slot.
juce::Image embeddedImage (const char* resourceName)
{
    int size = 0;
    const char* data = embeddedResources().getNamedResource (resourceName, size);
    return data != nullptr ? juce::ImageCache::getFromMemory (data, size) : juce::Image();
}

// Every item spans contentWidth, which is 10 pixels narrower than the component: 342 pixels.
constexpr int componentWidth = 352;
constexpr int contentWidth = componentWidth - 10;
constexpr int imageHeight = 64;
constexpr int imageGap = 32;
constexpr int labelHeight = 18;
constexpr int itemGap = 4;
constexpr float trademarkFontHeight = 12.5f;
}

AboutDialog::AboutComponent::AboutComponent()
{
    icon.setImage (embeddedImage ("icon_parlune_master_20190328_1024x102464_png"));

    nameLabel.setText (TRANS ("General_AppName"), juce::dontSendNotification);
    versionLabel.setText (getVersionLine(), juce::dontSendNotification);
    copyrightLabel.setText (TRANS ("General_Copyright"), juce::dontSendNotification);

    asioLogo.setImage (embeddedImage ("ASIOcompatiblelogoSteinbergTMBWwotext_png"));

    trademarkLabel.setText ("ASIO is a registered trademark of Steinberg Media Technologies GmbH",
                            juce::dontSendNotification);

    for (auto* label : { &nameLabel, &versionLabel, &copyrightLabel, &trademarkLabel })
        label->setJustificationType (juce::Justification::centred);

    // The one long line: small enough to fit the box's width whole.
    trademarkLabel.setFont (juce::Font (trademarkFontHeight));
    // The label may squeeze the text to 80% of its natural width before it shortens it with an
    // ellipsis.
    trademarkLabel.setMinimumHorizontalScale (0.8f);

    // The order here is the top-to-bottom order that layoutContent walks.
    items = { &icon, &nameLabel, &versionLabel, &copyrightLabel, &asioLogo, &trademarkLabel };

    // layoutContent takes every item's width from content, so the width must be set before it
    // runs. The height of 0 is replaced by the layout.
    content.setSize (contentWidth, 0);

    for (auto* item : items)
        content.addAndMakeVisible (item);

    layoutContent();

    // As high as the content, so the badge and the trademark line show without scrolling.
    setSize (componentWidth, content.getHeight());
    // Passing false leaves ownership of content with this component, because content is a member
    // and is destroyed with it.
    viewport.setViewedComponent (&content, false);
    viewport.setBounds (getLocalBounds());
    addAndMakeVisible (viewport);
}

juce::String AboutDialog::AboutComponent::getVersionLine()
{
    // The edition label is appended untranslated after the version macro.
    return juce::String ("Version ") + PARLUNE_VERSION_STRING + " " + aboutEditionLabel;
}

void AboutDialog::AboutComponent::layoutContent()
{
    const int width = content.getWidth();
    int y = 0;

    for (auto* item : items)
    {
        // Images are told apart from labels by their type. Each image is scaled into a width × 64
        // slot, keeping its proportions and centred in the slot.
        if (auto* drawable = dynamic_cast<juce::Drawable*> (item))
        {
            // The gap goes only between items, so the icon starts at the very top.
            if (y != 0)
                y += imageGap;

            // Fitting is skipped while the content has no width yet.
            if (width > 0)
                drawable->setTransformToFit (juce::Rectangle<int> (0, y, width, imageHeight).toFloat(),
                                             juce::RectanglePlacement::centred);

            y += imageHeight;
        }
        else
        {
            item->setBounds (0, y, width, labelHeight);
            y += labelHeight;
        }

        y += itemGap;
    }

    // The height includes the 4-pixel gap after the last item.
    content.setSize (width, y);
}

// content is bound to the reference that setContent returns for the component it takes over. The
// dialog reaches its content through that reference.
AboutDialog::AboutDialog()
    : SingleAlertWindow (TRANS ("AboutDlg_Title"), {}, juce::MessageBoxIconType::NoIcon)
    , content (setContent (std::make_unique<AboutComponent>()))
{
    // The Close button returns 1, and the Return key presses it too.
    addButton (TRANS ("General_Close"), 1, juce::KeyPress (juce::KeyPress::returnKey));

    // The framework's alert windows close on Escape; this box closes only with its button.
    setEscapeKeyCancels (false);
}

void showAboutDialog() { AboutDialog::showIfNone(); }

} // namespace ambrel
