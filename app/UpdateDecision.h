#pragma once

#include <juce_core/juce_core.h>

// What a check does once the document's entry for this edition has been found.
struct UpdateDecision
{
    enum Action
    {
        nothing,
        upToDate, // the "latest version" box of a manual check
        dialog
    };

    Action action = nothing;
    bool required = false;   // the running version is below the oldest one still accepted
    bool skipTicked = false; // the newest version is the one the user chose to skip

    // The versions are texts a.b.c, compared as numbers (a malformed one counts as 0).
    static UpdateDecision decide (bool manual, const juce::String& running, const juce::String& current,
                                  const juce::String& required, const juce::String& skipped);

    bool operator== (const UpdateDecision&) const = default;
};
