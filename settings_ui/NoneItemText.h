#pragma once

#include <juce_core/juce_core.h>

namespace ambrel
{

// The item for no device or no channel in every box of the audio device page.
juce::String getNoneItemText();

} // namespace ambrel
