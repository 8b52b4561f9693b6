/*
 * Draws a square character portrait and returns it as PNG bytes. It paints a rounded background
 * with a radial gradient in the character's colour, then shoulders, a face tinted towards that
 * colour, eyes and a smile. One accessory chosen by look follows, then a badge telling the higher
 * narrator from the lower. Every coordinate is a fraction of the side length, so each size gives
 * the same picture. An empty string means PNG encoding failed.
 */
#include "tools/voice-models/Portrait.h"

#include "tools/voice-models/Characters.h"

#include <juce_graphics/juce_graphics.h>

namespace voicegen
{
namespace
{
using juce::Colour;
using juce::Path;

// Coordinates are fractions of the unit square, multiplied by s to give pixels. Looks 0 to 7 have
// their own shapes; any other value draws wings.
void drawAccessory (juce::Graphics& g, int look, Colour base, float s)
{
    const Colour dark = base.darker (0.8f);
    const Colour light = base.brighter (0.9f);
    // Takes unit-square coordinates so each accessory below can use fractions only.
    auto ellipse = [&] (float x, float y, float w, float h) { g.fillEllipse (x * s, y * s, w * s, h * s); };
    Path p;
    switch (look)
    {
        case 0: // heavy brows and a broad beard
            g.setColour (dark);
            g.fillRoundedRectangle (0.33f * s, 0.38f * s, 0.14f * s, 0.04f * s, 0.02f * s);
            g.fillRoundedRectangle (0.53f * s, 0.38f * s, 0.14f * s, 0.04f * s, 0.02f * s);
            p.startNewSubPath (0.3f * s, 0.6f * s);
            // Two curves share their end points. The outer one dips to 0.95 and the inner one only
            // to 0.72, which leaves a filled crescent under the mouth.
            p.quadraticTo (0.5f * s, 0.95f * s, 0.7f * s, 0.6f * s);
            p.quadraticTo (0.5f * s, 0.72f * s, 0.3f * s, 0.6f * s);
            g.fillPath (p);
            break;
        case 1: // captain's hat
            g.setColour (dark);
            p.addRoundedRectangle (0.24f * s, 0.2f * s, 0.52f * s, 0.12f * s, 0.04f * s);
            p.addRectangle (0.2f * s, 0.3f * s, 0.6f * s, 0.04f * s);
            g.fillPath (p);
            g.setColour (light);
            ellipse (0.47f, 0.23f, 0.06f, 0.06f);
            break;
        case 2: // round spectacles
            g.setColour (dark);
            g.drawEllipse (0.33f * s, 0.42f * s, 0.14f * s, 0.12f * s, 0.015f * s);
            g.drawEllipse (0.53f * s, 0.42f * s, 0.14f * s, 0.12f * s, 0.015f * s);
            g.drawLine (0.47f * s, 0.48f * s, 0.53f * s, 0.48f * s, 0.015f * s);
            break;
        case 3: // pointed hat
            g.setColour (dark);
            p.addTriangle (0.5f * s, 0.02f * s, 0.3f * s, 0.32f * s, 0.72f * s, 0.3f * s);
            p.addRoundedRectangle (0.18f * s, 0.29f * s, 0.64f * s, 0.05f * s, 0.025f * s);
            g.fillPath (p);
            break;
        case 4: // headphones
            g.setColour (dark);
            // JUCE measures arc angles clockwise from twelve o'clock, so −1.6 to 1.6 rad is a band
            // over the top. A radius of 0.28 clears the head's half-width of 0.24.
            p.addCentredArc (0.5f * s, 0.5f * s, 0.28f * s, 0.28f * s, 0.0f, -1.6f, 1.6f, true);
            g.strokePath (p, juce::PathStrokeType (0.03f * s));
            // The cups at x 0.17 and 0.75 sit just outside the face (0.26 to 0.74), under the ends
            // of the band.
            g.fillRoundedRectangle (0.17f * s, 0.44f * s, 0.08f * s, 0.16f * s, 0.03f * s);
            g.fillRoundedRectangle (0.75f * s, 0.44f * s, 0.08f * s, 0.16f * s, 0.03f * s);
            break;
        case 5: // cap with a feather
            g.setColour (dark);
            // A segment from −π/2 to π/2 with no inner hole is the ellipse's upper half, a dome
            // over the head.
            p.addPieSegment (0.27f * s, 0.16f * s, 0.46f * s, 0.36f * s, -1.5708f, 1.5708f, 0.0f);
            g.fillPath (p);
            g.setColour (light);
            ellipse (0.64f, 0.14f, 0.06f, 0.2f);
            break;
        case 6: // a flame above the head
            g.setColour (light);
            p.startNewSubPath (0.5f * s, 0.04f * s);
            p.quadraticTo (0.66f * s, 0.2f * s, 0.5f * s, 0.3f * s);
            p.quadraticTo (0.34f * s, 0.2f * s, 0.5f * s, 0.04f * s);
            g.fillPath (p);
            break;
        case 7: // pointed ears and goggles
            g.setColour (base);
            p.addTriangle (0.24f * s, 0.46f * s, 0.1f * s, 0.3f * s, 0.26f * s, 0.56f * s);
            p.addTriangle (0.76f * s, 0.46f * s, 0.9f * s, 0.3f * s, 0.74f * s, 0.56f * s);
            g.fillPath (p);
            g.setColour (dark);
            g.fillRect (0.26f * s, 0.31f * s, 0.48f * s, 0.03f * s);
            g.setColour (light);
            ellipse (0.36f, 0.27f, 0.1f, 0.1f);
            ellipse (0.54f, 0.27f, 0.1f, 0.1f);
            break;
        // Also reached by look 8 and by any value outside 0 to 7.
        default: // wings
            g.setColour (light.withAlpha (0.85f));
            p.startNewSubPath (0.22f * s, 0.6f * s);
            p.quadraticTo (0.02f * s, 0.4f * s, 0.06f * s, 0.22f * s);
            p.quadraticTo (0.18f * s, 0.42f * s, 0.22f * s, 0.6f * s);
            p.startNewSubPath (0.78f * s, 0.6f * s);
            p.quadraticTo (0.98f * s, 0.4f * s, 0.94f * s, 0.22f * s);
            p.quadraticTo (0.82f * s, 0.42f * s, 0.78f * s, 0.6f * s);
            g.fillPath (p);
            break;
    }
}
} // namespace

std::string drawPortrait (const Character& character, bool higherNarrator, int size)
{
    const float s = float (size);
    // The colour is taken as ARGB, so its top byte sets the whole portrait's opacity.
    const Colour base (juce::uint32 (character.colour));

    // The true flag clears the image to transparent, so the corners outside the rounded background
    // stay clear.
    juce::Image image (juce::Image::ARGB, size, size, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        // The gradient is centred at (0.5, 0.35) and reaches to 1.1, below the bottom edge: bright
        // behind the face and dark towards the corners.
        g.setGradientFill (juce::ColourGradient (base.brighter (0.6f), 0.5f * s, 0.35f * s, base.darker (0.6f),
                                                 0.5f * s, 1.1f * s, true));
        g.fillRoundedRectangle (0.0f, 0.0f, s, s, 0.08f * s);

        // Shoulders and head.
        g.setColour (base.darker (0.3f));
        // The ellipse runs to 0.74 + 0.5 = 1.24, past the bottom edge, so only its top shows as
        // shoulders.
        g.fillEllipse (0.18f * s, 0.74f * s, 0.64f * s, 0.5f * s);
        g.setColour (Colour (0xfff2d6bd).interpolatedWith (base, 0.2f));
        g.fillEllipse (0.26f * s, 0.28f * s, 0.48f * s, 0.5f * s);

        // Eyes and a smile.
        g.setColour (Colour (0xff1e1e28));
        g.fillEllipse (0.385f * s, 0.46f * s, 0.05f * s, 0.06f * s);
        g.fillEllipse (0.565f * s, 0.46f * s, 0.05f * s, 0.06f * s);
        Path smile;
        // The arc runs from 1.9 to 4.38 rad, centred on (1.9 + 4.38) / 2 ≈ π. That is straight
        // down, so it curves under the mouth.
        smile.addCentredArc (0.5f * s, 0.58f * s, 0.08f * s, 0.05f * s, 0.0f, 1.9f, 4.38f, true);
        g.strokePath (smile,
                      juce::PathStrokeType (0.015f * s, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

        drawAccessory (g, character.look, base, s);

        // Narrator badge: an arrow pointing down for the lower voice, up for the higher one.
        const float bx = 0.78f * s, by = 0.78f * s, br = 0.09f * s;
        g.setColour (juce::Colours::white.withAlpha (0.9f));
        g.fillEllipse (bx - br, by - br, 2.0f * br, 2.0f * br);
        g.setColour (base.darker (0.5f));
        // d puts the triangle's apex above the flat edge at by for the higher narrator (−1) and
        // below it for the lower one.
        const float d = higherNarrator ? -1.0f : 1.0f;
        Path head, shaft;
        head.addTriangle (bx - 0.05f * s, by, bx + 0.05f * s, by, bx, by + d * 0.05f * s);
        // The shaft sits on the side away from the apex. For the up arrow it runs from by − 0.001
        // to by + 0.055, overlapping the head by 0.001 × s.
        shaft.addRectangle (bx - 0.015f * s, higherNarrator ? by - 0.001f * s : by - 0.055f * s, 0.03f * s, 0.056f * s);
        g.fillPath (head);
        g.fillPath (shaft);
    }

    juce::MemoryOutputStream out;
    juce::PNGImageFormat png;
    if (! png.writeImageToStream (image, out))
        return {};
    // The PNG bytes are returned as a binary string that may contain zero bytes.
    return std::string (static_cast<const char*> (out.getData()), out.getDataSize());
}
} // namespace voicegen
