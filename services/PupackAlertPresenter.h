#pragma once

#include <juce_core/juce_core.h>

namespace ambrel
{

// Shows the package library's warnings. The default is the modal alert window; tests put a
// recorder in its place.
class PupackAlertPresenter
{
public:
    virtual ~PupackAlertPresenter() = default;

    virtual void showWarning (const juce::String& title, const juce::String& message, const juce::String& buttonText);
};

} // namespace ambrel
