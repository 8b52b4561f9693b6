#pragma once

#include "platform/WebBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// A hyperlink that opens its address through the platform's web-page opener. The stock button
// hands the address to a shell; this one never does.
class WebLinkButton : public juce::HyperlinkButton
{
public:
    WebLinkButton (const juce::String& text, const juce::URL& url,
                   platform::WebBrowser& browser = platform::systemWebBrowser());

    void clicked() override;

private:
    platform::WebBrowser& browser;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WebLinkButton)
};

} // namespace ambrel
