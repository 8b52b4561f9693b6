#include "ui/SafeHyperlinkButton.h"

#include "platform/WebBrowser.h"

namespace ambrel
{

SafeHyperlinkButton::SafeHyperlinkButton (const juce::String& text, const juce::String& linkAddress,
                                          platform::WebBrowser* opener)
    : juce::HyperlinkButton (text, juce::URL (linkAddress))
    , address (linkAddress)
    , browser (opener != nullptr ? *opener : platform::systemWebBrowser())
{
}

void SafeHyperlinkButton::clicked() { browser.openWebPage (address); }

} // namespace ambrel
