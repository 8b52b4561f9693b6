#pragma once

#include <juce_core/juce_core.h>

namespace ambrel
{

// The number form the settings file has always stored: the shortest digits that read back
// as the same double, as a mantissa with at least one decimal and an exponent only when it
// is not zero: 0.5 -> "5.0e-1", 1 -> "1.0", 0 -> "0.0", 12 -> "1.2e1", -3.5 -> "-3.5".
// Readers take this form and the plain one ("0.5") alike.
juce::String formatStoredNumber (double value);

} // namespace ambrel
