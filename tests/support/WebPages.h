#pragma once
// Help pages in tests: an opener that records what it was asked to open (and can fail as one
// that is not installed does), a translation table of the test's own with help addresses, and
// the alert a link shows when it cannot open its page.

#include "platform/WebBrowser.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>
#include <vector>

namespace testsupport
{

// The platform's opener with the start of xdg-open replaced: the addresses it would open.
struct RecordingWebBrowser
{
    juce::StringArray opened;
    bool openerInstalled = true;
    platform::LinuxWebBrowser browser { [this] (const juce::StringArray& arguments)
                                        {
                                            if (! openerInstalled)
                                                return false;
                                            opened.add (arguments[1]);
                                            return true;
                                        } };
};

// Installs, for the scope, a table holding only the given texts (keys and addresses); no table
// afterwards.
class ScopedTranslations
{
public:
    using Texts = std::vector<std::pair<juce::String, juce::String>>;

    explicit ScopedTranslations (const Texts& texts)
    {
        juce::String file ("language: en\n");
        for (const auto& [key, text] : texts)
            file << key.quoted() << " = " << text.quoted() << "\n";
        juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (file, false));
    }
    ~ScopedTranslations() { juce::LocalisedStrings::setCurrentMappings (nullptr); }

    ScopedTranslations (const ScopedTranslations&) = delete;
    ScopedTranslations& operator= (const ScopedTranslations&) = delete;
};

// The alert windows in front of everything else, as they are shown modally.
inline juce::Array<juce::AlertWindow*> alertsShown()
{
    juce::Array<juce::AlertWindow*> alerts;
    auto& modal = *juce::ModalComponentManager::getInstance();
    for (int i = 0; i < modal.getNumModalComponents(); ++i)
        if (auto* alert = dynamic_cast<juce::AlertWindow*> (modal.getModalComponent (i)))
            alerts.add (alert);
    return alerts;
}

// Everything an alert says: its title and its message.
inline juce::String textOf (const juce::AlertWindow& alert)
{
    juce::String text;
    for (auto* child : alert.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            text << label->getText();
    return text;
}

// Closes the alerts shown and lets them go.
inline void dismissAlerts()
{
    for (auto* alert : alertsShown())
        alert->exitModalState (0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

} // namespace testsupport
