#pragma once

#include "ui/Slice9.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The large panel frame of the input, voice-model and output panels, and the area inside it that
// holds the panel's content.
struct HudPanelArea
{
    juce::Rectangle<int> frame, content;
};

// The frame inset by 3 x 1.39 % of the height, the content by 5 x 1.39 % of the frame's height
// more.
HudPanelArea hudPanelArea (int width, int height);

// The frame image, its insets and colour.
void setUpHudPanelFrame (Slice9& frame);

// The small frame behind a value field or drop-down.
void setUpValueFrame (Slice9& frame);

// The label's current font at that height (and bold); replaced, and the label repainted, only
// when it differs.
void setLabelFont (juce::Label& label, float height, bool bold);

// Fits the drawable into the box, centred with its proportions; nothing for an empty box.
void fitDrawable (juce::Drawable& drawable, juce::Rectangle<int> box);

// The pointing hand over a usable control, the arrow over a disabled one.
juce::MouseCursor controlCursor (bool enabled);

class PngDecodesAhead;

// Loads an embedded image, through the framework's image cache.
juce::Image embeddedImage (const char* data, int size);

// Starts decoding every embedded picture small enough to be kept whole, so that embeddedImage
// finds it ready.
void decodeSmallPicturesAhead (PngDecodesAhead& decodes);

} // namespace ambrel
