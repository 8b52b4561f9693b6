#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace ambrel
{

// One nine-slice image drawn as a one-colour mask over the whole component. Corners keep their
// size, edges stretch one way, the centre both; the image is first scaled by the UI scale, so
// borders shrink with the window. Buffered: the composition runs only when the cached picture
// is invalid.
class Slice9 : public juce::Component
{
public:
    // L and T are the widths of the left and top borders; R and B are where the centre ends,
    // in pixels of the image they belong to.
    struct Insets
    {
        int left = 0, top = 0, right = 0, bottom = 0;

        bool operator== (const Insets& other) const noexcept
        {
            return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
        }
    };

    Slice9();
    ~Slice9() override;

    // Owners call these before the widget is first shown; neither repaints.
    void setImage (const juce::Image& source, Insets sourceInsets);
    void setOverlayColour (juce::Colour colour);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    std::unique_ptr<juce::DrawableImage> drawable; // holds the source, opacity and colour
    Insets insets;
    juce::Image scaledImage;
    Insets scaledInsets;
    bool needsRescale = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Slice9)
};

} // namespace ambrel

// Rescales a nine-slice image and its insets together. The right and bottom borders are scaled
// as widths and measured back from the far edges, so they keep exactly their scaled width. An
// image that would become 4 pixels or less in either direction leaves the outputs untouched.
void scaleSlice9Image (const juce::Image& source, const ambrel::Slice9::Insets& sourceInsets, float scale,
                       juce::Image& output, ambrel::Slice9::Insets& outputInsets);

// Draws the image nine-sliced into (0, 0, width, height) as an alpha mask in the context's
// current colour. Insets that do not fit the size give the whole image stretched instead.
void composeNineSlice (juce::Graphics& g, const juce::Image& image, const ambrel::Slice9::Insets& insets, int width,
                       int height);

// The nearest UI host's reference height against the design height of 1800; 1.0 when the
// component has no host among its ancestors.
float getUIScaleFactor (const juce::Component& component);

// The skin's fixed pixel details (where a drop-down's arrow goes, a tick box's indent, the widest
// slider track) are given for the default window of a 1920 x 1080 display, 840 high; in a UI
// host they scale with its reference height as the images do. 1.0 without a host.
float getSkinDetailScale (const juce::Component& component);
