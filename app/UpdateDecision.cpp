/*
 * Turns the four version texts into numbers and picks the action for a check.
 */
#include "app/UpdateDecision.h"

#include "services/VersionStringToNumber.h"

UpdateDecision UpdateDecision::decide (bool manual, const juce::String& running, const juce::String& current,
                                       const juce::String& requiredVersion, const juce::String& skipped)
{
    using ambrel::versionStringToNumber;

    const auto app = versionStringToNumber (running);
    const auto cur = versionStringToNumber (current);
    const auto req = versionStringToNumber (requiredVersion);
    const auto skip = versionStringToNumber (skipped);

    UpdateDecision decision;

    if (manual && app >= cur)
    {
        decision.action = upToDate;
        return decision;
    }

    // A skipped version only silences the automatic check, and never a required update.
    if (manual || app < req || (app < cur && skip < cur))
    {
        decision.action = dialog;
        decision.required = app < req;
        decision.skipTicked = skip == cur;
    }

    return decision;
}
