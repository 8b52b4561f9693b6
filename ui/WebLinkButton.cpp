#include "ui/WebLinkButton.h"

namespace ambrel
{

WebLinkButton::WebLinkButton (const juce::String& text, const juce::URL& url, platform::WebBrowser& webBrowser)
    : juce::HyperlinkButton (text, url)
    , browser (webBrowser)
{
}

void WebLinkButton::clicked()
{
    // A refused address opens nothing.
    browser.openWebPage (getURL().toString (true));
}

} // namespace ambrel
