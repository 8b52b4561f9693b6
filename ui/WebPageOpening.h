#pragma once

#include "platform/WebBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The address of a help page in the UI language, from the translation table; empty when this
// build has none for it (or no table is installed).
juce::String webPageAddressFor (const char* addressKey);

// A link or menu item for this address can do something: it is a plain web address.
bool canOpenWebPage (const juce::String& address);

// Opens the page through the platform's opener. An address that is no plain web address opens
// nothing; one that the opener cannot start (no opener installed) is reported in an alert that
// names it, so the user can open it by hand. True when the opener was started.
bool openWebPageOrTell (platform::WebBrowser& browser, const juce::String& address);

} // namespace ambrel
