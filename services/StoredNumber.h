#pragma once

#include <juce_core/juce_core.h>

namespace ambrel
{

// The number form the settings file has always stored: 15 digits after the point in
// scientific form, then shortened (trailing zeros of the mantissa trimmed down to one
// decimal, a zero exponent dropped, no plus sign or leading zeros in the exponent):
// 0.5 -> "5.0e-1", 1 -> "1.0", 0 -> "0.0", 12 -> "1.2e1", -3.5 -> "-3.5".
// Readers take this form and the plain one ("0.5") alike.
juce::String formatStoredNumber (double value);

// A number attribute of a settings section as its owner may use it: missing or not finite (a
// control fed NaN would chase its own value for ever) it is the default; otherwise it is limited
// to minimum..maximum.
double readStoredNumber (const juce::XmlElement& element, const char* name, double defaultValue, double minimum,
                         double maximum);

} // namespace ambrel
