#pragma once

#include <juce_core/juce_core.h>

namespace platform
{

// The home folder the settings and the package library are built from. HOME counts when it is an
// absolute path; otherwise (unset, empty or relative, which would put the settings at the file
// system's root or below the working folder) the account's home from the password database
// counts, as the framework takes it when HOME is unset, and HOME is set to it so that every part
// of the program agrees. False, with the reason, when neither is an absolute path.
bool settleHomeFolder (juce::String& problem);

} // namespace platform
