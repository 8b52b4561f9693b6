#pragma once

#include "services/PupackSelectorItem.h"

#include <juce_core/juce_core.h>

// One target character: its name (the target text of its items) and its items in ascending order.
class PupackSelectorTarget
{
public:
    explicit PupackSelectorTarget (juce::String targetName)
        : name (std::move (targetName))
    {
    }

    juce::String name;
    juce::Array<PupackSelectorItem*> items; // not owned
};
