#include "ui/FooterUI.h"

#include "ui/SkinPalette.h"
#include "ui/WebPageOpening.h"

namespace ambrel
{

FooterUI::FooterUI (platform::WebBrowser* browser)
    : poweredByLink (TRANS ("General_PoweredByZephyne"), webPageAddressFor ("URL_Zephyne"), browser)
{
    noticeLabel.setText (TRANS ("General_Copyright"), juce::dontSendNotification);
    noticeLabel.setJustificationType (juce::Justification::centred);
    noticeLabel.setColour (juce::Label::textColourId, skin::inactiveGrey);

    poweredByLink.setFont (juce::Font().withStyle (juce::Font::bold | juce::Font::italic | juce::Font::underlined),
                           true, juce::Justification::bottomRight);
    poweredByLink.setColour (juce::HyperlinkButton::textColourId, skin::white);

    addAndMakeVisible (noticeLabel);
    addAndMakeVisible (poweredByLink);
    setBufferedToImage (true);
}

FooterUI::~FooterUI() = default;

void FooterUI::resized()
{
    const double W = getWidth();
    const double H = getHeight();

    const juce::Font font ((float) juce::jlimit (0.1, 10000.0, 0.55 * H), juce::Font::plain);
    if (font != noticeLabel.getFont())
        noticeLabel.setFont (font);
    noticeLabel.setBounds (getLocalBounds());

    // The link's area ends at 99 % of the width and 10 % of the height below the bottom edge,
    // so its text sits low at the right; the footer clips it.
    const int linkWidth = (int) (0.33 * W);
    const int linkHeight = (int) (1.4 * H);
    poweredByLink.setBounds ((int) (0.99 * W - linkWidth), (int) (1.1 * H - linkHeight), linkWidth, linkHeight);
}

} // namespace ambrel
