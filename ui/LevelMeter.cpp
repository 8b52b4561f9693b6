/*
 * Maps a decibel reading onto a 0 to 1 fill and draws that share of a full-height stretched
 * gradient from the bottom up, under a scale image that is refitted on every resize. FramePoll
 * runs poll on the window's refreshes, and poll forwards to the owner's levelSource. Repaints
 * cover only the rows between the bar's top as last repainted and its current top.
 */
#include "ui/LevelMeter.h"

#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"

#include "BinaryData.h"

namespace ambrel
{

namespace
{
constexpr int pollIntervalMs = 41;
}

LevelMeter::LevelMeter()
    : framePoll (*this, pollIntervalMs, [this] { poll(); })
{
    scaleSource.setImage (embeddedImage (BinaryData::level_meter_scale_guide_png,
                                                           BinaryData::level_meter_scale_guide_pngSize));
    barImage.setImage (embeddedImage (BinaryData::level_meter_max_gradient_png,
                                                        BinaryData::level_meter_max_gradient_pngSize));
    scaleImage.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (scaleImage);
}

LevelMeter::~LevelMeter() = default;

void LevelMeter::setLevel (float decibels)
{
    const auto clamped = juce::jlimit (minimumDecibels, maximumDecibels, decibels);
    // At -65 dB the level is 0, at +12 it is 1, and at -26.5 it is 0.5, being 38.5 of the 77 dB
    // span.
    level = (clamped - minimumDecibels) / (maximumDecibels - minimumDecibels);
}

int LevelMeter::barTop() const
{
    const float ih = (float) barImage.getImage().getHeight();
    // Without a bar image the top sits at the bottom edge, so no bar is drawn.
    if (ih <= 0.0f)
        return getHeight();

    const float sy = (1.0f - level) * ih;
    // The image row where the fill starts, scaled to the widget: at level 0.25, with an image 200
    // rows tall and a widget 100 tall, sy is 150 and the top is 75.
    return (int) ((float) getHeight() / ih * sy);
}

void LevelMeter::repaintChangedBar()
{
    const int top = barTop();
    if (top == repaintedBarTop)
        return;

    // A row either side: the segment edges the resampling softened.
    const int from = juce::jmin (top, repaintedBarTop) - 1;
    const int to = juce::jmax (top, repaintedBarTop) + 1;
    repaint (0, from, getWidth(), to - from);
    repaintedBarTop = top;
}

void LevelMeter::poll()
{
    if (levelSource)
        levelSource();
}

void LevelMeter::resized()
{
    const auto scaleArea = scaleSource.fittedArea (getLocalBounds());
    scaleImage.setImage (scaleSource.tintedTo (scaleArea.getWidth(), scaleArea.getHeight(), skin::white));
    scaleImage.setBounds (scaleArea);
    // Only the tracked top is reset here, because the size change itself redraws the whole widget.
    repaintedBarTop = barTop();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const auto& bar = barImage.getImage();
    const float iw = (float) bar.getWidth();
    const float ih = (float) bar.getHeight();
    if (iw <= 0.0f || ih <= 0.0f)
        return;

    const int W = getWidth();

    // The bar stretches over the whole widget; the scale above it keeps its proportions.
    const int top = barTop();
    // The same scaling as barTop, so top plus height reaches the widget's bottom, give or take the
    // truncation.
    const int height = (int) ((float) getHeight() / ih * (ih * level));
    if (height > 0 && W > 0)
    {
        juce::Graphics::ScopedSaveState state (g);
        // Clipping to the filled rows shows only the lower part of the full-height stretched
        // image.
        g.reduceClipRegion (0, top, W, height);
        g.drawImageAt (barImage.scaledTo (W, getHeight()), 0, 0);
    }
}

} // namespace ambrel
