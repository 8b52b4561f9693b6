#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace platform
{
class WebBrowser;
}

namespace ambrel
{

// A hyperlink that opens its address through the platform's web-page opener, which refuses
// anything but a plain web address; the framework's own button hands the address to a shell.
// Without a usable address the link is disabled; an opener that cannot be started is reported.
class SafeHyperlinkButton : public juce::HyperlinkButton
{
public:
    // The browser must outlive the button; null: the system's opener.
    SafeHyperlinkButton (const juce::String& text, const juce::String& address,
                         platform::WebBrowser* browser = nullptr);

protected:
    void clicked() override;

private:
    juce::String address; // exactly the text given, not the framework's re-encoded form of it
    platform::WebBrowser& browser;

    JUCE_DECLARE_NON_COPYABLE (SafeHyperlinkButton)
};

} // namespace ambrel
