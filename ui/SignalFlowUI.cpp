/*
 * Lays out and shows the signal-flow strip. boxesFor turns the strip's size into boxes for the
 * frames, the shared part and the annotation line. place and showFrames decode each picture at its
 * box's size through PngDecodesAhead, reusing a decode started ahead when the request matches
 * exactly. Two frame sets are kept, each tagged with the size it was decoded for: the set on show
 * is decoded during layout, and the hidden one after a paint through the async update. Oscillators
 * set each frame's opacity and are stepped only by the timer.
 */
#include "ui/SignalFlowUI.h"

#include "ui/DownscaledPng.h"
#include "ui/PngDecodesAhead.h"
#include "ui/SkinPalette.h"

#include "platform/StartupTrace.h"

#include "BinaryData.h"

namespace ambrel
{

namespace
{
constexpr float twoPi = 6.2831855f;
constexpr float pi = 3.1415927f;

// The main UI's rows and margin, so the picture runs between the panels.
constexpr float topRowShare = 0.5216165f;
constexpr float bottomRowShare = 0.28238344f;
constexpr float marginShare = 0.0139f;
constexpr float frameTopShare = 0.41680825f;

struct Picture
{
    const char* data;
    int size;
};

const std::array<Picture, 4> bypassOffPictures { {
    { BinaryData::signalflow_bypass_off_1of4_png, BinaryData::signalflow_bypass_off_1of4_pngSize },
    { BinaryData::signalflow_bypass_off_2of4_png, BinaryData::signalflow_bypass_off_2of4_pngSize },
    { BinaryData::signalflow_bypass_off_3of4_png, BinaryData::signalflow_bypass_off_3of4_pngSize },
    { BinaryData::signalflow_bypass_off_4of4_png, BinaryData::signalflow_bypass_off_4of4_pngSize },
} };
const std::array<Picture, 4> bypassOnPictures { {
    { BinaryData::signalflow_bypass_on_1of4_png, BinaryData::signalflow_bypass_on_1of4_pngSize },
    { BinaryData::signalflow_bypass_on_2of4_png, BinaryData::signalflow_bypass_on_2of4_pngSize },
    { BinaryData::signalflow_bypass_on_3of4_png, BinaryData::signalflow_bypass_on_3of4_pngSize },
    { BinaryData::signalflow_bypass_on_4of4_png, BinaryData::signalflow_bypass_on_4of4_pngSize },
} };
const Picture sharedPicture { BinaryData::signalflow_shared_png, BinaryData::signalflow_shared_pngSize };
const Picture annotationPicture { BinaryData::space_annotation_line_png, BinaryData::space_annotation_line_pngSize };

// The picture's box in the area, centred with its proportions, in whole pixels; empty for an
// empty area.
juce::Rectangle<int> fittedBox (Picture picture, juce::Rectangle<float> area)
{
    // pictureSize gives the PNG's dimensions; when it gives none, the box is empty.
    const auto source = pictureSize (picture.data, (size_t) picture.size).toFloat();
    if (source.isEmpty() || area.getWidth() <= 0.0f || area.getHeight() <= 0.0f)
        return {};

    const auto fitted = juce::RectanglePlacement (juce::RectanglePlacement::centred).appliedTo (source, area);
    // Each edge is rounded on its own: a fitted width of 748.3 becomes 748.
    return { juce::roundToInt (fitted.getX()), juce::roundToInt (fitted.getY()), juce::roundToInt (fitted.getWidth()),
             juce::roundToInt (fitted.getHeight()) };
}

// Drawn as masks in the overlay colour: the alpha is all that is kept.
juce::Image decodeAt (Picture picture, juce::Rectangle<int> box)
{
    const platform::StartupPhase phase ("images");
    return PngDecodesAhead::takeOrDecode (picture.data, (size_t) picture.size, box.getWidth(), box.getHeight(),
                                          juce::Image::SingleChannel);
}

void startDecodeAt (PngDecodesAhead& decodes, Picture picture, juce::Rectangle<int> box)
{
    // Same size and single-channel format as decodeAt asks for, since a started decode is taken
    // only on an exact match.
    decodes.start (picture.data, (size_t) picture.size, box.getWidth(), box.getHeight(), juce::Image::SingleChannel);
}

// Where the frames, the shared part and the annotation line show in a strip of that size.
struct Boxes
{
    juce::Rectangle<int> frames, shared, annotation;
};

// Example for 1000 x 500: m = 13.9, Wu = 972.2, top = 260.8, g = 87.3, h = 217.7, y = 208.4, u =
// 162.0 and o = 61.9. The frames then fit in 748.3 x 217.7 at (75.8, 208.4), and the shared part
// in a width of 2u starting at x = 414.0.
Boxes boxesFor (float W, float H)
{
    const float m = marginShare * W;
    const float Wu = juce::jmax (0.0f, W - 2.0f * m);

    const float top = juce::jmin (H, topRowShare * H);
    // g is capped both by the bottom row and by what the top row leaves of H.
    const float g = juce::jmin (H - top, bottomRowShare * H) * 0.618f;
    const float h = g + top / 2.0f;
    const float y = frameTopShare * H;

    const float u = Wu / 6.0f;
    const float o = (2.0f * Wu / 6.0f) * 0.38197097f * 0.5f;
    const float x = m + o;
    const float w = Wu - o - u;

    const float sharedX = x + w - 2.5f * u - 5.0f;
    return { fittedBox (bypassOffPictures[0], { x, y, w, h }), fittedBox (sharedPicture, { sharedX, y, 2.0f * u, h }),
             fittedBox (annotationPicture, { sharedX + u, y + top / 2.0f, u, g }) };
}

// Shows the picture at its box, decoding it only when the box's size changed.
void place (juce::DrawableImage& drawable, Picture picture, juce::Rectangle<int> box)
{
    if (box.isEmpty())
        return;

    // The image's bounds are its size at origin zero, so only sizes are compared here; a move
    // alone keeps the image.
    if (drawable.getImage().getBounds() != box.withZeroOrigin())
        drawable.setImage (decodeAt (picture, box));

    // The drawable draws its image at its own origin; the translation puts it at the box.
    drawable.setTransform (juce::AffineTransform::translation ((float) box.getX(), (float) box.getY()));
}
} // namespace

void SignalFlowUI::Oscillator::evaluate()
{
    // One wrap per call keeps the phase within 2 pi as long as the step stays under 2 pi.
    if (phase > twoPi)
        phase -= twoPi;

    // Example: phase pi/2 gives 0.5, and phase 3 pi/2 gives (2 pi - 3 pi/2) / pi = 0.5.
    if (phase < 0.0f)
        value = 0.0f;
    else
        value = phase < pi ? phase / pi : (twoPi - phase) / pi;
}

// Opacity runs from 0.15 at value 0 to 1.0 at value 1; value 0.5 gives 0.575.
float SignalFlowUI::opacityFor (const Oscillator& oscillator) { return oscillator.value * 0.85f + 0.15f; }

SignalFlowUI::SignalFlowUI()
{
    // Neither the strip nor its children take clicks.
    setInterceptsMouseClicks (false, false);

    for (auto& frame : frames)
    {
        frame = std::make_unique<juce::DrawableImage>();
        frame->setOverlayColour (skin::activeCyan);
        addAndMakeVisible (*frame);
    }

    sharedImage.setOverlayColour (skin::activeCyan);
    addAndMakeVisible (sharedImage);
    annotationLine.setOverlayColour (skin::activeCyan);
    addAndMakeVisible (annotationLine);

    // At zero size every box is empty, so nothing is decoded until the first real layout.
    setBypassed (false);

    for (size_t j = 0; j < numFrames; ++j)
    {
        auto& oscillator = oscillators[j];
        oscillator.step = 0.55702f;
        // Start phases differ per frame. For j = 2 the phase is 7.085, which passes 2 pi; evaluate
        // wraps it to 0.802, giving a value of about 0.255.
        oscillator.phase = (0.2f * (float) j + 0.13f) * 13.368481f;
        oscillator.evaluate();
        frames[j]->setOpacity (opacityFor (oscillator));
    }

    setBufferedToImage (true);
}

SignalFlowUI::~SignalFlowUI()
{
    // Both are stopped before the members go, so no callback reaches destroyed drawables.
    stopTimer();
    cancelPendingUpdate();
}

void SignalFlowUI::setBypassed (bool shouldShowBypassed)
{
    const juce::ScopedLock sl (lock);
    bypassed = shouldShowBypassed;
    // Layout shows the frames of the new state, decoding them first when their set was made for
    // another size.
    resized();
    repaint();
}

void SignalFlowUI::decodeFor (FrameSet& set, bool bypassedSet) const
{
    const auto& pictures = bypassedSet ? bypassOnPictures : bypassOffPictures;
    for (size_t i = 0; i < numFrames; ++i)
        set.images[i] = decodeAt (pictures[i], frameBox);
    // Records the size so that showFrames and the async update can tell whether the set is
    // current.
    set.size = frameBox.withZeroOrigin();
}

void SignalFlowUI::showFrames()
{
    if (frameBox.isEmpty())
        return;

    auto& set = bypassed ? bypassOnImages : bypassOffImages;
    // Decoded here, on the calling thread, only when the set was made for another size or never
    // made.
    if (set.size != frameBox.withZeroOrigin())
        decodeFor (set, bypassed);

    for (size_t i = 0; i < numFrames; ++i)
    {
        frames[i]->setImage (set.images[i]);
        frames[i]->setTransform (juce::AffineTransform::translation ((float) frameBox.getX(), (float) frameBox.getY()));
    }
}

void SignalFlowUI::paint (juce::Graphics&)
{
    // The drawables paint themselves; once they have, the other set is made ready for a bypass.
    if (! frameBox.isEmpty() && hiddenSet().size != frameBox.withZeroOrigin())
        triggerAsyncUpdate();
}

void SignalFlowUI::handleAsyncUpdate()
{
    auto& set = hiddenSet();
    // Checked again because a bypass or a resize may have come between the paint and this call.
    if (! frameBox.isEmpty() && set.size != frameBox.withZeroOrigin())
        decodeFor (set, ! bypassed);
}

void SignalFlowUI::timerCallback()
{
    for (size_t i = 0; i < numFrames; ++i)
    {
        oscillators[i].phase += oscillators[i].step;
        oscillators[i].evaluate();
        frames[i]->setOpacity (opacityFor (oscillators[i]));
    }
    repaint();
}

void SignalFlowUI::resized()
{
    const auto boxes = boxesFor ((float) getWidth(), (float) getHeight());

    // An empty area keeps what was shown last, as fitting into nothing would.
    if (! boxes.frames.isEmpty())
        frameBox = boxes.frames;
    showFrames();

    place (sharedImage, sharedPicture, boxes.shared);
    place (annotationLine, annotationPicture, boxes.annotation);
}

void SignalFlowUI::decodeAhead (PngDecodesAhead& decodes, juce::Rectangle<int> size)
{
    const auto boxes = boxesFor ((float) size.getWidth(), (float) size.getHeight());
    // Only the conversion-active frames are started, since bypassed starts false and that is the
    // set shown first.
    if (! boxes.frames.isEmpty())
        for (const auto& picture : bypassOffPictures)
            startDecodeAt (decodes, picture, boxes.frames);
    if (! boxes.shared.isEmpty())
        startDecodeAt (decodes, sharedPicture, boxes.shared);
    if (! boxes.annotation.isEmpty())
        startDecodeAt (decodes, annotationPicture, boxes.annotation);
}

} // namespace ambrel
