#pragma once

#include <juce_graphics/juce_graphics.h>

namespace ambrel::skin
{

// The skin's colours. The skin images are one-colour masks; these colour them.
inline const juce::Colour accentBlue { 0xff4ab4e4 };
inline const juce::Colour activeCyan { 0xff51ede5 };
inline const juce::Colour inactiveGrey { 0xff827f93 };
inline const juce::Colour valueTrack { 0xff26f79c };
inline const juce::Colour alertRed { 0xfffe5454 };
inline const juce::Colour nearBlack { 0xff030407 };
inline const juce::Colour hoverGrey { 0xffb6bcca };
inline const juce::Colour popupBackground { 0xff212b46 };
inline const juce::Colour white { 0xffffffff };

// Controls of a disabled panel are drawn at this alpha.
inline constexpr float disabledAlpha = 0.15f;

// Golden-ratio shares of a length.
inline constexpr float goldenMajor = 0.61802906f;
inline constexpr float goldenMinor = 0.38197097f;

// The colour with its alpha byte replaced by the nearest integer to alpha x factor, at most 255.
inline juce::Colour withAlphaTimes (juce::Colour colour, float factor)
{
    return colour.withAlpha (
        (juce::uint8) juce::jlimit (0, 255, juce::roundToInt ((float) colour.getAlpha() * factor)));
}

} // namespace ambrel::skin
