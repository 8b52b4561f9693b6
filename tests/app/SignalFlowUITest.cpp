/*
 * Tests SignalFlowUI, a strip of four animated frames over a shared image and an annotation line.
 * It checks the frames' start opacities and the triangle oscillator that drives them. It checks
 * that bypassing swaps only the four frame pictures: each drawn frame is scored against all eight
 * embedded bypass pictures, resampled to the frame's size, by the correlation of their alphas. It
 * also checks that decoded pictures are cached per size, and that the strip lets clicks through to
 * panels beneath it.
 */
#include "ui/SignalFlowUI.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using ambrel::SignalFlowUI;

// Each frame starts at a fixed opacity, the same on every run, and no timer runs until something
// starts it.
TEST (SignalFlowStrip, FramesKeepTheirStartOpacities)
{
    SignalFlowUI strip;
    const float opacities[] = { 0.6202f, 0.6564f, 0.3670f, 0.9096f };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR (strip.getFrame (i).getOpacity(), opacities[i], 1e-4f) << i;
    EXPECT_FALSE (strip.isTimerRunning());
}

// The value rises linearly from 0 at phase 0 to 1 at pi and falls back. A phase past 2 pi is
// wrapped once: 7.0853 − 6.2832 = 0.8021, and 0.8021 / pi = 0.2553. A negative phase gives 0 and
// is left as it is.
TEST (SignalFlowStrip, OscillatorIsATriangle)
{
    struct Case
    {
        float phase, value, phaseAfter;
    };
    const Case cases[] = {
        { 0.0f, 0.0f, 0.0f },                       //
        { 1.5707964f, 0.5f, 1.5707964f },           // a quarter turn
        { 3.1415927f, 1.0f, 3.1415927f },           // the top at pi
        { 4.712389f, 0.5f, 4.712389f },             //
        { 7.0853f, 0.2553f, 7.0853f - 6.2831855f }, // wrapped once
        { -1.0f, 0.0f, -1.0f },                     // a negative phase
    };
    for (const auto& c : cases)
    {
        // Only the middle member, the phase, is set from the case; the others are zero.
        SignalFlowUI::Oscillator o { 0.0f, c.phase, 0.0f };
        o.evaluate();
        EXPECT_NEAR (o.value, c.value, 1e-4f) << c.phase;
        EXPECT_FLOAT_EQ (o.phase, c.phaseAfter) << c.phase;
    }
}

namespace
{
using Picture = std::pair<const char*, int>;

// The picture resampled by the framework to a size.
juce::Image resampled (Picture source, juce::Rectangle<int> size)
{
    // Decodes the embedded bytes with the framework's loader and rescales them at high quality.
    // This gives a reference that does not depend on the strip's own decoding.
    return juce::ImageFileFormat::loadFrom (source.first, (size_t) source.second)
        .rescaled (size.getWidth(), size.getHeight(), juce::Graphics::highResamplingQuality);
}

// How alike two masks of one size are: the correlation of their alphas, 1 for the same picture.
double likeness (const juce::Image& a, const juce::Image& b)
{
    // Takes the cosine of the angle between the two alpha vectors. Both images must be the same
    // size, since only a's dimensions are read. Alphas are never negative, so the result lies in 0
    // to 1. A fully transparent image scores 0 instead of dividing by zero.
    double ab = 0.0, aa = 0.0, bb = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const double p = a.getPixelAt (x, y).getAlpha(), q = b.getPixelAt (x, y).getAlpha();
            ab += p * q;
            aa += p * p;
            bb += q * q;
        }
    return aa > 0.0 && bb > 0.0 ? ab / std::sqrt (aa * bb) : 0.0;
}
} // namespace

// The frames are decoded at the size they are shown and drawn there 1:1; bypassing swaps all
// four for their bypassed pictures and nothing else.
TEST (SignalFlowStrip, BypassSwapsTheFourFramesOnly)
{
    SignalFlowUI strip;
    strip.setSize (1344, 840);
    // The shared image, the annotation transform and a frame's bounds are captured first, to show
    // later that bypassing leaves them alone.
    const auto shared = strip.getSharedImage().getImage();
    const auto annotation = strip.getAnnotationLine().getTransform();
    const auto frameBounds = strip.getFrame (3).getBoundsInParent();

    const Picture on[] = {
        { BinaryData::signalflow_bypass_on_1of4_png, BinaryData::signalflow_bypass_on_1of4_pngSize },
        { BinaryData::signalflow_bypass_on_2of4_png, BinaryData::signalflow_bypass_on_2of4_pngSize },
        { BinaryData::signalflow_bypass_on_3of4_png, BinaryData::signalflow_bypass_on_3of4_pngSize },
        { BinaryData::signalflow_bypass_on_4of4_png, BinaryData::signalflow_bypass_on_4of4_pngSize },
    };
    const Picture off[] = {
        { BinaryData::signalflow_bypass_off_1of4_png, BinaryData::signalflow_bypass_off_1of4_pngSize },
        { BinaryData::signalflow_bypass_off_2of4_png, BinaryData::signalflow_bypass_off_2of4_pngSize },
        { BinaryData::signalflow_bypass_off_3of4_png, BinaryData::signalflow_bypass_off_3of4_pngSize },
        { BinaryData::signalflow_bypass_off_4of4_png, BinaryData::signalflow_bypass_off_4of4_pngSize },
    };

    // All eight references use frame 3's bounds; the loop below checks that every frame has those
    // same bounds.
    std::vector<std::pair<std::string, juce::Image>> references;
    for (int j = 0; j < 4; ++j)
    {
        references.emplace_back ("on " + std::to_string (j), resampled (on[j], frameBounds));
        references.emplace_back ("off " + std::to_string (j), resampled (off[j], frameBounds));
    }

    for (const bool bypassed : { true, false })
    {
        // Bypassed frames must match their "on" pictures; frames that are not bypassed must match
        // their "off" pictures.
        strip.setBypassed (bypassed);
        for (int i = 0; i < 4; ++i)
        {
            const auto& frame = strip.getFrame (i);
            const auto image = frame.getImage();
            // A translation-only transform means the picture is drawn 1:1, not scaled at paint
            // time.
            EXPECT_TRUE (frame.getTransform().isOnlyTranslation()) << i;
            EXPECT_EQ (frame.getBoundsInParent(), frameBounds) << i;

            // Of the eight pictures, its own is the one it shows.
            std::vector<std::pair<double, std::string>> scores;
            for (const auto& [name, reference] : references)
                scores.emplace_back (likeness (image, reference), name);
            // Pairs compare by score first, so the maximum is the best-scoring name.
            const auto best = *std::max_element (scores.begin(), scores.end());
            EXPECT_EQ (best.second, (bypassed ? "on " : "off ") + std::to_string (i));
            // Above 0.95 the match must be close, not merely the least bad of the eight.
            EXPECT_GT (best.first, 0.95) << i;
        }
        // Image equality here means the same pixel data, so the shared image was not decoded anew.
        EXPECT_EQ (strip.getSharedImage().getImage(), shared);
        EXPECT_EQ (strip.getAnnotationLine().getTransform(), annotation);
    }

    // As drawn before the pictures were decoded at this size: fitted centred into the frames' area.
    const auto fitted = juce::RectanglePlacement (juce::RectanglePlacement::centred)
                            .appliedTo (juce::Rectangle<float> (0, 0, 2154, 792), frameBounds.toFloat());
    EXPECT_NEAR (fitted.getWidth(), (float) frameBounds.getWidth(), 1.0f);
    EXPECT_NEAR (fitted.getHeight(), (float) frameBounds.getHeight(), 1.0f);
}

// A size change decodes the pictures anew for it; the same size keeps them.
TEST (SignalFlowStrip, PicturesFollowTheSize)
{
    SignalFlowUI strip;
    strip.setSize (1344, 840);
    const auto frame = strip.getFrame (0).getImage();
    const auto shared = strip.getSharedImage().getImage();
    // The shared picture is a single-channel mask that is tinted when drawn.
    EXPECT_EQ (shared.getFormat(), juce::Image::SingleChannel) << "masks drawn in one colour";

    // Setting the same size again keeps the same decoded image data.
    strip.setSize (1344, 840);
    EXPECT_EQ (strip.getFrame (0).getImage(), frame);

    // Doubling the size roughly doubles the decoded pictures; the tolerance of 2 pixels allows for
    // rounding.
    strip.setSize (2688, 1680);
    EXPECT_NEAR (strip.getFrame (0).getImage().getWidth(), 2 * frame.getWidth(), 2);
    EXPECT_NEAR (strip.getSharedImage().getImage().getHeight(), 2 * shared.getHeight(), 2);
}

TEST (SignalFlowStrip, ClicksReachThePanelsBeneath)
{
    juce::Component window;
    juce::Component panel;
    SignalFlowUI strip;
    window.setSize (1344, 840);
    window.setVisible (true);
    window.addAndMakeVisible (panel);
    window.addAndMakeVisible (strip);
    panel.setBounds (352, 131, 538, 438);
    strip.setBounds (window.getLocalBounds());

    // A point inside the panel finds the panel, not the strip above it. A point outside the panel
    // finds the window itself, so the strip takes no hits at all.
    EXPECT_EQ (window.getComponentAt (600, 400), &panel);
    EXPECT_EQ (window.getComponentAt (10, 10), &window);
}
