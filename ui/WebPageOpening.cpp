/*
 * Looks up help-page addresses in the translation table and opens them through a platform web-page
 * opener, telling the user in an alert when no opener starts.
 */
#include "ui/WebPageOpening.h"

namespace ambrel
{

juce::String webPageAddressFor (const char* addressKey)
{
    const auto address = TRANS (addressKey);
    // TRANS returns its key when there is no translation, so an unchanged key means no address.
    return address == addressKey ? juce::String() : address;
}

bool canOpenWebPage (const juce::String& address) { return platform::isAllowedWebAddress (address); }

bool openWebPageOrTell (platform::WebBrowser& browser, const juce::String& address)
{
    if (! canOpenWebPage (address))
        return false;

    if (browser.openWebPage (address))
        return true;

    juce::AlertWindow::showMessageBoxAsync (juce::MessageBoxIconType::WarningIcon, TRANS ("Link_CanNotOpen"),
                                            TRANS ("Link_NoOpener") + "\n" + address);
    return false;
}

} // namespace ambrel
