/*
 * Builds the none item from the translated General_None text wrapped in double angle brackets.
 */
#include "settings_ui/NoneItemText.h"

namespace ambrel
{

juce::String getNoneItemText() { return "<< " + TRANS ("General_None") + " >>"; }

} // namespace ambrel
