/*
 * Keeps the address exactly as given and opens it on a click through the given browser, or the
 * system's. The button is enabled only when canOpenWebPage accepts the address.
 */
#include "ui/SafeHyperlinkButton.h"

#include "ui/WebPageOpening.h"

namespace ambrel
{

SafeHyperlinkButton::SafeHyperlinkButton (const juce::String& text, const juce::String& linkAddress,
                                          platform::WebBrowser* opener)
    : juce::HyperlinkButton (text, juce::URL (linkAddress))
    , address (linkAddress)
    , browser (opener != nullptr ? *opener : platform::systemWebBrowser())
{
    setEnabled (canOpenWebPage (address));
}

void SafeHyperlinkButton::clicked() { openWebPageOrTell (browser, address); }

} // namespace ambrel
