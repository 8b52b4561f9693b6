#pragma once

#include <functional>

namespace juce
{
class AudioProcessorParameter;
}

namespace ambrel
{

// Finds one processor parameter afresh at every call (a device change replaces every
// processor); null when there is none. Made by parameterOf (ui/NodeProcessor.h).
using ParameterSource = std::function<juce::AudioProcessorParameter*()>;

} // namespace ambrel
