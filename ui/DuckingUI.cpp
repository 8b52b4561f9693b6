/*
 * Builds the ducking panel and keeps it in step with the ducking processor's level parameter,
 * which it looks up through the audio service on each use rather than holding. A click writes the
 * chosen index into that parameter. refresh reads the parameter back into the radio buttons and
 * the highlighted curve, and skips all work while the value is unchanged. Each of the two
 * indicators polls the processor through its own FramePoll and repaints only when the state it
 * shows flips. The layout stacks the curves, then the title with the reactor dot, then the button
 * row, by golden-ratio shares of the height.
 */
#include "ui/DuckingUI.h"

#include "ui/NodeProcessor.h"
#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"

#include "audio/DuckingProcessor.h"

#include "BinaryData.h"

namespace ambrel
{

namespace
{
constexpr int pollIntervalMs = 41;
constexpr int choiceIndex = 0; // "Ducking Level"
constexpr int radioGroup = 15;
// The level parameter's value texts in index order, with index 0 meaning off. refresh and the
// reactor compare against these, so they must equal the processor's texts exactly.
const char* const choiceTexts[] = { "OFF", "WEAK", "STRONG" };

// The layout: curves over the title row over the button row.
constexpr int curveSideMargin = 24;        // left and right of the curves and the ripple
constexpr float rippleDivisor = 2.618f;    // the ripple, at the top: the curve height over this
constexpr float reactorLeftShare = 0.2f;   // of the width: where the reactor dot's cell starts
constexpr float reactorWidthShare = 0.15f; // of the width: the cell
constexpr int reactorInset = 6;
constexpr int buttonRowMargin = 6; // left and right of the three buttons
constexpr int buttonInset = 2;

using Ducking = NodeProcessor<DuckingProcessor>;

// Looked up anew on each call and possibly empty; every caller checks for that, either directly or
// through a null parameter, before using it.
Ducking duckingOf (const ZephyneAudioService& service) { return Ducking (service, ProcessorType::Ducking); }

void fitIndicatorImage (juce::Component& indicator, juce::DrawableImage& image)
{
    fitDrawable (image, indicator.getLocalBounds());
}
} // namespace

DuckingUI::RippleIndicator::RippleIndicator (const ZephyneAudioService& service)
    : audioService (service)
    , framePoll (*this, pollIntervalMs, [this] { poll(); })
{
    image.setImage (embeddedImage (BinaryData::ducking_reactor_ripple_png, BinaryData::ducking_reactor_ripple_pngSize));
    image.setOverlayColour (skin::inactiveGrey);
    addAndMakeVisible (image);
}

DuckingUI::RippleIndicator::~RippleIndicator() = default;

void DuckingUI::RippleIndicator::resized() { fitIndicatorImage (*this, image); }

void DuckingUI::RippleIndicator::poll()
{
    const auto ducking = duckingOf (audioService);
    if (! ducking)
        return;

    // Disabled: shown grey whatever the processor reports, and lastState is left as it was.
    if (! isEnabled())
    {
        image.setOverlayColour (skin::inactiveGrey);
        return;
    }

    // A relaxed load is enough here: the flag is only displayed, and nothing else is read on the
    // strength of it.
    const bool voiceHeard = ducking->isDucking.load (std::memory_order_relaxed);
    // Only a flip recolours and repaints, so a poll that finds no change costs nothing.
    if (voiceHeard != lastState)
    {
        image.setOverlayColour (voiceHeard ? skin::activeCyan : skin::inactiveGrey);
        repaint();
        lastState = voiceHeard;
    }
}

DuckingUI::ReactorIndicator::ReactorIndicator (const ZephyneAudioService& service)
    : audioService (service)
    , framePoll (*this, pollIntervalMs, [this] { poll(); })
{
    image.setImage (embeddedImage (BinaryData::ducking_reactor_dot_png, BinaryData::ducking_reactor_dot_pngSize));
    image.setOverlayColour (skin::alertRed);
    // Hidden by opacity, not visibility, so poll only has to switch between 0 and 1.
    image.setOpacity (0.0f);
    addAndMakeVisible (image);
}

DuckingUI::ReactorIndicator::~ReactorIndicator() = default;

void DuckingUI::ReactorIndicator::resized() { fitIndicatorImage (*this, image); }

void DuckingUI::ReactorIndicator::poll()
{
    const auto ducking = duckingOf (audioService);
    // Everything below, including the dereference of ducking, runs only after the parameter has
    // been found.
    auto* choice = ducking.parameter (choiceIndex);
    if (choice == nullptr)
        return;

    if (! isEnabled())
    {
        image.setOpacity (0.0f);
        return;
    }

    // Lowered means the level is anything but OFF and the gain is below unity. For example, WEAK
    // with gain 0.8 shows the dot, while OFF at any gain, or WEAK at 1.0, hides it.
    const bool lowered = choice->getCurrentValueAsText() != choiceTexts[0]
                         && ducking->currentGain.load (std::memory_order_relaxed) < 1.0f;
    if (lowered != lastState)
    {
        image.setOpacity (lowered ? 1.0f : 0.0f);
        repaint();
        lastState = lowered;
    }
}

DuckingUI::DuckingUI (const ZephyneAudioService& service)
    : audioService (service)
    , rippleIndicator (service)
    , reactorIndicator (service)
{
    titleLabel.setText (TRANS ("MainUI_Ducking"), juce::dontSendNotification);
    titleLabel.setJustificationType (juce::Justification::centred);

    const char* const keys[] = { "MainUI_DuckingOff", "MainUI_DuckingWeak", "MainUI_DuckingStrong" };
    const char* const ids[] = { "ZPHStyle_Ducking_Off_Button", "ZPHStyle_Ducking_Weak_Button",
                                "ZPHStyle_Ducking_Strong_Button" };
    // buttons holds OFF, WEAK and STRONG in that order, so index i lines up with keys, ids,
    // choiceTexts and the parameter's index.
    for (int i = 0; i < 3; ++i)
    {
        auto& button = *buttons[(size_t) i];
        button.setButtonText (juce::translate (keys[i]));
        button.setRadioGroupId (radioGroup);
        button.setClickingTogglesState (true);
        button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
        button.setComponentID (ids[i]);
        button.setColour (juce::TextButton::buttonColourId, skin::accentBlue);
        button.setColour (juce::TextButton::textColourOffId, skin::accentBlue);
        button.setColour (juce::TextButton::textColourOnId, skin::nearBlack);
        // Captures the index; buttonClicked looks the button up again.
        button.onClick = [this, i] { buttonClicked (i); };
    }
    // Shows OFF until refresh reads the processor; dontSendNotification keeps onClick from firing.
    offButton.setToggleState (true, juce::dontSendNotification);

    flatImage.setImage (embeddedImage (BinaryData::ducking_flat_png, BinaryData::ducking_flat_pngSize));
    weakImage.setImage (embeddedImage (BinaryData::ducking_weak_png, BinaryData::ducking_weak_pngSize));
    strongImage.setImage (embeddedImage (BinaryData::ducking_strong_png, BinaryData::ducking_strong_pngSize));
    for (auto* curve : curves)
        curve->setOverlayColour (skin::inactiveGrey);

    for (auto* child :
         std::initializer_list<juce::Component*> { &rippleIndicator, &reactorIndicator, &titleLabel, &offButton,
                                                   &weakButton, &strongButton, &weakImage, &strongImage, &flatImage })
        addAndMakeVisible (child);
    setBufferedToImage (true);
}

DuckingUI::~DuckingUI() = default;

void DuckingUI::buttonClicked (int index)
{
    // Ignores a click that leaves this button off; only the button that is now toggled on writes
    // the parameter.
    if (! buttons[(size_t) index]->getToggleState())
        return;

    // The index is mapped to a normalised value through the parameter's range; on a choice ranging
    // 0 to 2, for example, STRONG's 2 becomes 1.0. A parameter that is not ranged is left
    // unchanged.
    if (auto* choice = duckingOf (audioService).parameter (choiceIndex))
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (choice))
            choice->setValue (ranged->convertTo0to1 ((float) index));

    // Refreshes at once, so the curves follow the click without waiting for the main UI.
    refresh();
}

void DuckingUI::refresh()
{
    auto* choice = duckingOf (audioService).parameter (choiceIndex);
    if (choice == nullptr)
        return;

    const float value = choice->getValue();
    // lastValue starts empty, so the first call always proceeds. After that, an unchanged value
    // returns here, even when only the enablement has changed.
    if (lastValue == value)
        return;

    const auto text = choice->getCurrentValueAsText();
    // Matched by text; a text that matches none of the three leaves the buttons and shownChoice as
    // they were.
    for (int i = 0; i < 3; ++i)
        if (text == choiceTexts[i])
        {
            buttons[(size_t) i]->setToggleState (true, juce::dontSendNotification);
            shownChoice = i + 1;
        }

    // A disabled panel highlights no curve, although the matching button stays toggled on.
    if (! isEnabled())
        shownChoice = 0;

    for (auto* curve : curves)
        curve->setOverlayColour (skin::inactiveGrey);

    if (shownChoice > 0)
    {
        auto* shown = curves[(size_t) shownChoice - 1];
        shown->setOverlayColour (skin::activeCyan);
        // Every other curve is put behind the highlighted one, so the highlighted curve draws on
        // top where they overlap.
        for (auto* curve : curves)
            if (curve != shown)
                curve->toBehind (shown);
    }

    repaint();
    // Recorded only after the early returns, so a missing parameter never counts as shown.
    lastValue = value;
}

void DuckingUI::enablementChanged()
{
    const bool enabled = isEnabled();
    const float alpha = enabled ? 1.0f : skin::disabledAlpha;

    // The reactor dot keeps full alpha; its own poll hides it by opacity while it is disabled.
    for (auto* child : getChildren())
        if (child != &reactorIndicator)
            child->setAlpha (alpha);

    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &offButton, &weakButton, &strongButton,
                                                                 &rippleIndicator, &reactorIndicator, &flatImage,
                                                                 &weakImage, &strongImage })
        child->setEnabled (enabled);

    for (auto* button : buttons)
        button->setMouseCursor (controlCursor (enabled));

    repaint();
}

void DuckingUI::resized()
{
    const int W = getWidth(), H = getHeight();
    // The curves take the major share of the height from the top. The title and the button row
    // split the minor share, again by the minor and major shares, and each is capped by the height
    // that remains.
    const int top = juce::jmin (H, (int) (skin::goldenMajor * (float) H));
    const int bottom = (int) (skin::goldenMinor * (float) H);
    const int titleLimit = (int) ((float) bottom * skin::goldenMinor);
    const int rowLimit = (int) ((float) bottom * skin::goldenMajor);

    // The width is W less both margins, clamped at zero only after the first subtraction; for
    // example, W 300 gives 252.
    const juce::Rectangle<int> curveArea (curveSideMargin, 0, juce::jmax (0, W - curveSideMargin) - curveSideMargin,
                                          top);
    for (auto* curve : curves)
        fitDrawable (*curve, curveArea);

    // The ripple sits at the top of the curve area, its height being the curve height over
    // rippleDivisor; for example, top 160 gives 61.
    rippleIndicator.setBounds (curveSideMargin, 0, curveArea.getWidth(),
                               juce::jmin (top, (int) ((float) top / rippleDivisor)));

    const int titleH = juce::jmin (H - top, titleLimit);
    titleLabel.setBounds (0, top, W, titleH);
    setLabelFont (titleLabel, 0.6f * (float) titleH, true);

    // The dot's cell starts at twenty percent of the width, is fifteen percent wide, is kept
    // within the panel and is inset by 6 on each side; for example, W 300 gives x 66 and width 33.
    const int reactorX = juce::jmin (W, (int) (reactorLeftShare * (float) W));
    reactorIndicator.setBounds (
        reactorX + reactorInset, top + reactorInset,
        juce::jmax (0, juce::jmin (W - reactorX, (int) (reactorWidthShare * (float) W)) - 2 * reactorInset),
        juce::jmax (0, titleH - 2 * reactorInset));

    const int rowY = top + titleH;
    const int rowH = juce::jmin (H - top - titleH, rowLimit);
    juce::Rectangle<int> row (0, rowY, W, rowH);
    row.removeFromLeft (juce::jmin (W, buttonRowMargin));
    row.removeFromRight (buttonRowMargin);
    // Three equal cells span the row after its margins, and any remainder of the division is left
    // unused at the right. For example, W 300 leaves 288, so each cell is 96 and each button 92
    // wide after its inset.
    const int third = row.getWidth() / 3;
    for (auto* button : buttons)
    {
        const auto cell = row.removeFromLeft (third);
        button->setBounds (cell.getX() + buttonInset, rowY + buttonInset,
                           juce::jmax (0, cell.getWidth() - 2 * buttonInset), juce::jmax (0, rowH - 2 * buttonInset));
    }
}

} // namespace ambrel
