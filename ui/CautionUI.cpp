#include "ui/CautionUI.h"

#include "ui/SkinPalette.h"
#include "ui/WindowSizes.h"

namespace ambrel
{

namespace
{
constexpr float errorDimAlpha = 0.5f;
constexpr float headerShare = 0.156f;
constexpr float sideMarginShare = 0.0139f;
constexpr int gearInset = 12;
}

CautionUI::CautionUI()
{
    messageLabel.setFont (messageLabel.getFont().withHeight (32.0f).boldened());
    messageLabel.setJustificationType (juce::Justification::centred);
    messageLabel.setColour (juce::Label::backgroundColourId, skin::alertRed);
    addChildComponent (messageLabel);
    addAndMakeVisible (settingsButton);
    setBufferedToImage (true);

    if (auto* service = ErrorMessageManager::getInstance())
        service->addDisplay (this);
}

CautionUI::~CautionUI()
{
    if (auto* service = ErrorMessageManager::getInstance())
        service->removeDisplay (this);
}

void CautionUI::showMessage (const juce::String& text, bool isError)
{
    dimAlpha = isError ? errorDimAlpha : 0.0f;

    // An error takes every click over the window (the gear, a child, still gets its own); a
    // notice lets every click through to the window beneath.
    setInterceptsMouseClicks (isError, false);

    setVisible (true);
    messageLabel.setVisible (true);
    messageLabel.setText (text, juce::dontSendNotification);
    repaint();
}

void CautionUI::hideMessage()
{
    setVisible (false);
    messageLabel.setVisible (false);
    messageLabel.setText ({}, juce::dontSendNotification);
    repaint();
}

void CautionUI::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black.withAlpha (dimAlpha)); }

void CautionUI::resized()
{
    auto* parent = getParentComponent();
    if (parent == nullptr)
        return;

    const float PW = (float) parent->getWidth();
    const float PH = (float) parent->getHeight();
    const float BW = (float) getWidth();
    const float BH = (float) getHeight();

    // The main UI's content rectangle, centred in the parent.
    const auto content = getMainContentArea (BW, BH);
    const float cw = content.getWidth(), ch = content.getHeight();
    const float x0 = PW / 2.0f - cw / 2.0f;
    const float y0 = PH / 2.0f - ch / 2.0f;

    messageLabel.setBounds (0, 0, (int) PW, juce::jmin ((int) PH, (int) (headerShare * BH)));

    // Over the header's own gear: the square at the right end of the header row. The row is as
    // high as the main UI makes it, a share of the content height (not of the banner's, which is
    // larger in a window taller than the content).
    const int margin = (int) (sideMarginShare * cw);
    const int rowWidth = juce::jmax (0, juce::roundToInt (cw) - 2 * margin);
    const int rowHeight = juce::jmax (0, juce::roundToInt (juce::jmin (ch, headerShare * ch)));
    const int leftPart = juce::jmin (rowWidth, rowHeight + rowWidth / 3);
    const int cell = juce::jmin (rowWidth - leftPart, rowHeight);

    settingsButton.setBounds (juce::roundToInt (x0) + margin + (rowWidth - cell) + gearInset,
                              juce::roundToInt (y0) + gearInset, juce::jmax (0, cell - 2 * gearInset),
                              juce::jmax (0, rowHeight - 2 * gearInset));
}

} // namespace ambrel
