#include "ui/SignalFlowUI.h"

#include "ui/PanelLayout.h"
#include "ui/SkinPalette.h"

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
} // namespace

void SignalFlowUI::Oscillator::evaluate()
{
    if (phase > twoPi)
        phase -= twoPi;

    if (phase < 0.0f)
        value = 0.0f;
    else
        value = phase < pi ? phase / pi : (twoPi - phase) / pi;
}

float SignalFlowUI::opacityFor (const Oscillator& oscillator) { return oscillator.value * 0.85f + 0.15f; }

SignalFlowUI::SignalFlowUI()
{
    setInterceptsMouseClicks (false, false);

    const std::array<std::pair<const char*, int>, numFrames> off { {
        { BinaryData::signalflow_bypass_off_1of4_png, BinaryData::signalflow_bypass_off_1of4_pngSize },
        { BinaryData::signalflow_bypass_off_2of4_png, BinaryData::signalflow_bypass_off_2of4_pngSize },
        { BinaryData::signalflow_bypass_off_3of4_png, BinaryData::signalflow_bypass_off_3of4_pngSize },
        { BinaryData::signalflow_bypass_off_4of4_png, BinaryData::signalflow_bypass_off_4of4_pngSize },
    } };
    const std::array<std::pair<const char*, int>, numFrames> on { {
        { BinaryData::signalflow_bypass_on_1of4_png, BinaryData::signalflow_bypass_on_1of4_pngSize },
        { BinaryData::signalflow_bypass_on_2of4_png, BinaryData::signalflow_bypass_on_2of4_pngSize },
        { BinaryData::signalflow_bypass_on_3of4_png, BinaryData::signalflow_bypass_on_3of4_pngSize },
        { BinaryData::signalflow_bypass_on_4of4_png, BinaryData::signalflow_bypass_on_4of4_pngSize },
    } };
    for (size_t i = 0; i < numFrames; ++i)
    {
        bypassOffImages[i] = embeddedImage (off[i].first, off[i].second);
        bypassOnImages[i] = embeddedImage (on[i].first, on[i].second);
    }

    for (auto& frame : frames)
    {
        frame = std::make_unique<juce::DrawableImage>();
        frame->setOverlayColour (skin::activeCyan);
        addAndMakeVisible (*frame);
    }

    sharedImage.setImage (embeddedImage (BinaryData::signalflow_shared_png, BinaryData::signalflow_shared_pngSize));
    sharedImage.setOverlayColour (skin::activeCyan);
    addAndMakeVisible (sharedImage);
    annotationLine.setImage (
        embeddedImage (BinaryData::space_annotation_line_png, BinaryData::space_annotation_line_pngSize));
    annotationLine.setOverlayColour (skin::activeCyan);
    addAndMakeVisible (annotationLine);

    setBypassed (false);

    for (size_t j = 0; j < numFrames; ++j)
    {
        auto& oscillator = oscillators[j];
        oscillator.step = 0.55702f;
        oscillator.phase = (0.2f * (float) j + 0.13f) * 13.368481f;
        oscillator.evaluate();
        frames[j]->setOpacity (opacityFor (oscillator));
    }

    setBufferedToImage (true);
}

SignalFlowUI::~SignalFlowUI() { stopTimer(); }

void SignalFlowUI::setBypassed (bool shouldShowBypassed)
{
    const juce::ScopedLock sl (lock);
    bypassed = shouldShowBypassed;
    auto& images = bypassed ? bypassOnImages : bypassOffImages;
    for (size_t i = 0; i < numFrames; ++i)
        frames[i]->setImage (images[i]);

    resized();
    repaint();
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
    const auto W = (float) getWidth(), H = (float) getHeight();
    const float m = marginShare * W;
    const float Wu = juce::jmax (0.0f, W - 2.0f * m);

    const float top = juce::jmin (H, topRowShare * H);
    const float g = juce::jmin (H - top, bottomRowShare * H) * 0.618f;
    const float h = g + top / 2.0f;
    const float y = frameTopShare * H;

    const float u = Wu / 6.0f;
    const float o = (2.0f * Wu / 6.0f) * 0.38197097f * 0.5f;
    const float x = m + o;
    const float w = Wu - o - u;

    auto fit = [] (juce::Drawable& d, juce::Rectangle<float> area)
    {
        if (area.getWidth() > 0.0f && area.getHeight() > 0.0f)
            d.setTransformToFit (area, juce::RectanglePlacement::centred);
    };

    for (auto& frame : frames)
        fit (*frame, { x, y, w, h });

    const float sharedX = x + w - 2.5f * u - 5.0f;
    fit (sharedImage, { sharedX, y, 2.0f * u, h });
    fit (annotationLine, { sharedX + u, y + top / 2.0f, u, g });
}

} // namespace ambrel
