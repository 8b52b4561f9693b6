// Draws the skin images as PNG files and writes "images.list" with their file names in table
// order. Masks are white on transparent (the UI colours them); the slider thumbs, the meter
// gradient, the icon and the background carry their own colours. Nine-slice images keep every
// corner ornament inside its corner patch, so the stretched edges and centre stay uniform.
//
// Usage: parlune_skin_images <output folder>

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

using juce::Colour;
using juce::Graphics;
using juce::Path;
using juce::PathStrokeType;

namespace
{
constexpr float pi = juce::MathConstants<float>::pi;
const Colour white = juce::Colours::white;

// One table row holds the file name, the pixel size, whether the image is made without alpha
// (RGB), and the function that paints it, given the size as floats.
struct SkinImage
{
    std::string fileName;
    int width, height;
    bool opaque;
    std::function<void (Graphics&, float w, float h)> draw;
};

// Curved joints and rounded ends are used for most strokes. The dashed signal flow and a few other
// lines use butt ends instead.
PathStrokeType roundStroke (float thickness)
{
    return PathStrokeType (thickness, PathStrokeType::curved, PathStrokeType::rounded);
}

// Angle 0 points up, positive clockwise, as the knob measures it.
juce::Point<float> polar (float cx, float cy, float r, float angle)
{
    // sin for x and -cos for y make 0 point up and positive angles turn clockwise in screen
    // coordinates, where y grows downward. For example, angle pi/2 at radius 10 gives (cx + 10,
    // cy).
    return { cx + r * std::sin (angle), cy - r * std::cos (angle) };
}

void strokeArc (Graphics& g, float cx, float cy, float r, float from, float to, float thickness)
{
    Path p;
    // addCentredArc measures angles like polar, from up and clockwise, so arcs and polar points
    // line up.
    p.addCentredArc (cx, cy, r, r, 0.0f, from, to, true);
    g.strokePath (p, roundStroke (thickness));
}

void strokeLine (Graphics& g, float x1, float y1, float x2, float y2, float thickness)
{
    Path p;
    p.startNewSubPath (x1, y1);
    p.lineTo (x2, y2);
    g.strokePath (p, roundStroke (thickness));
}

//==============================================================================
// Nine-slice frames

void smallButton (Graphics& g, float w, float h, bool selected)
{
    // Inset 1.5 keeps the 2.5-pixel outline inside the 43-pixel image. The selected state is a
    // solid fill; the default is a faint fill with a white outline. Radius 11 stays within the
    // 20-pixel corner slices.
    const auto r = juce::Rectangle<float> (0, 0, w, h).reduced (1.5f);
    if (selected)
    {
        g.setColour (white);
        g.fillRoundedRectangle (r, 11.0f);
        return;
    }
    g.setColour (white.withAlpha (0.14f));
    g.fillRoundedRectangle (r, 11.0f);
    g.setColour (white);
    g.drawRoundedRectangle (r, 11.0f, 2.5f);
}

void largeButton (Graphics& g, float w, float h)
{
    // Inset 3 leaves room for the 5-pixel stroke. Inset plus radius is 3 + 34 = 37, inside the
    // 52-pixel corners.
    const auto r = juce::Rectangle<float> (0, 0, w, h).reduced (3.0f);
    g.setColour (white.withAlpha (0.10f));
    g.fillRoundedRectangle (r, 34.0f);
    g.setColour (white);
    g.drawRoundedRectangle (r, 34.0f, 5.0f);
    // Corner accents, kept inside the 52-pixel corners.
    for (auto [x, y, sx, sy] :
         { std::tuple { 0.f, 0.f, 1.f, 1.f }, { w, 0.f, -1.f, 1.f }, { 0.f, h, 1.f, -1.f }, { w, h, -1.f, -1.f } })
    {
        Path p;
        // sx and sy mirror each accent into its corner. At the right edge (w = 105), x runs from
        // 93 to 65, so it stays inside the right slice, which starts at 105 - 53 = 52.
        p.startNewSubPath (x + sx * 12.0f, y + sy * 40.0f);
        p.quadraticTo (x + sx * 12.0f, y + sy * 12.0f, x + sx * 40.0f, y + sy * 12.0f);
        g.strokePath (p, roundStroke (4.0f));
    }
}

void hudPanel (Graphics& g, float w, float h)
{
    const auto r = juce::Rectangle<float> (0, 0, w, h).reduced (10.0f);
    g.setColour (white.withAlpha (0.09f));
    g.fillRoundedRectangle (r, 48.0f);
    g.setColour (white.withAlpha (0.55f));
    g.drawRoundedRectangle (r, 48.0f, 3.0f);

    // Bold brackets on the corners; each ends well before the stretched edges (205, 190, 225, 240).
    g.setColour (white);
    // For the top-left corner the bracket runs from y 150 down to 58 (inset + radius), curves over
    // to x 58, then runs on to x 150. The other corners mirror this from w and h (431): for
    // example, x runs from 421 to 281, still right of the right slice, which starts at 431 - 225 =
    // 206.
    const float len = 150.0f, inset = 10.0f, radius = 48.0f;
    for (auto [x, y, sx, sy] :
         { std::tuple { 0.f, 0.f, 1.f, 1.f }, { w, 0.f, -1.f, 1.f }, { 0.f, h, 1.f, -1.f }, { w, h, -1.f, -1.f } })
    {
        Path p;
        p.startNewSubPath (x + sx * inset, y + sy * len);
        p.lineTo (x + sx * inset, y + sy * (inset + radius));
        p.quadraticTo (x + sx * inset, y + sy * inset, x + sx * (inset + radius), y + sy * inset);
        p.lineTo (x + sx * len, y + sy * inset);
        g.strokePath (p, roundStroke (9.0f));
        g.fillEllipse (x + sx * (inset + 40.0f) - 7.0f, y + sy * (inset + 40.0f) - 7.0f, 14.0f, 14.0f);
    }
}

//==============================================================================
// Controls

void checkmark (Graphics& g, float w, float h, bool checked)
{
    // Inset 5 keeps the 5-pixel box stroke inside the image. The tick is placed by fractions of
    // the size, so it scales with the image.
    const auto box = juce::Rectangle<float> (0, 0, w, h).reduced (5.0f);
    g.setColour (white);
    g.drawRoundedRectangle (box, 10.0f, 5.0f);
    if (! checked)
        return;
    Path tick;
    tick.startNewSubPath (w * 0.26f, h * 0.52f);
    tick.lineTo (w * 0.44f, h * 0.70f);
    tick.lineTo (w * 0.76f, h * 0.32f);
    g.strokePath (tick, roundStroke (8.0f));
}

// The value arc is drawn at radius 0.45 of the size with thickness 0.06 under these images, so
// the guide stays outside that band and the wheel inside it.
void knobGuide (Graphics& g, float w, float h)
{
    // The guide radius is 0.485 of the width, 124.16 pixels for 256.
    const float cx = w / 2, cy = h / 2, r = 0.485f * w;
    // The sweep runs from a0 to its negation, symmetric about straight up, which leaves the gap at
    // the bottom.
    const float a0 = -2.4434612f, a1 = 2.4434612f;
    g.setColour (white);
    strokeArc (g, cx, cy, r, a0, a1, 3.5f);
    for (float a : { a0, a1 })
    {
        // Each end tick runs outward from 0.40 of the width to the guide arc.
        auto p1 = polar (cx, cy, 0.40f * w, a), p2 = polar (cx, cy, r, a);
        strokeLine (g, p1.x, p1.y, p2.x, p2.y, 4.0f);
    }
    for (int i = 1; i < 10; ++i)
    {
        // i runs from 1 to 9, which skips the two ends that already carry ticks. The nine dots
        // split the sweep into ten equal steps.
        auto a = a0 + (a1 - a0) * (float) i / 10.0f;
        auto p = polar (cx, cy, r, a);
        g.fillEllipse (p.x - 3.5f, p.y - 3.5f, 7.0f, 7.0f);
    }
}

void knobWheel (Graphics& g, float w, float h)
{
    const float cx = w / 2, cy = h / 2;
    g.setColour (white);
    // Two concentric rings, 0.74 and 0.66 of the size across. The inner one is faint and thinner.
    g.drawEllipse (cx - 0.37f * w, cy - 0.37f * h, 0.74f * w, 0.74f * h, 6.0f);
    g.setColour (white.withAlpha (0.35f));
    g.drawEllipse (cx - 0.33f * w, cy - 0.33f * h, 0.66f * w, 0.66f * h, 2.0f);
}

void knobPointer (Graphics& g, float w, float h)
{
    g.setColour (white);
    // A vertical stroke above the centre, from 0.20 to 0.33 of the height (51.2 to 84.48 pixels
    // for 256).
    strokeLine (g, w / 2, h * 0.5f - 0.30f * h, w / 2, h * 0.5f - 0.17f * h, 11.0f);
}

void sliderThumb (Graphics& g, float w, float h, int state)
{
    const float cx = w / 2, cy = h / 2;
    // Both tables are indexed by state: 0 default, 1 hover, 2 pressed, the order in which
    // makeTable passes them. The default state draws no halo.
    const Colour halo[] = { Colour (0x00000000), Colour (0x5551ede5), Colour (0x8851ede5) };
    const Colour face[] = { Colour (0xffe9edf3), Colour (0xffffffff), Colour (0xff51ede5) };
    if (state > 0)
    {
        g.setColour (halo[state]);
        g.fillEllipse (cx - 38.0f, cy - 38.0f, 76.0f, 76.0f);
    }
    // A half-transparent shadow sits 2 pixels lower than the face and 4 pixels wider. The face
    // above it has a top-to-bottom gradient from its state colour to that colour darkened by 0.25.
    g.setColour (Colour (0xff030407).withAlpha (0.5f));
    g.fillEllipse (cx - 26.0f, cy - 24.0f, 52.0f, 52.0f);
    g.setGradientFill (
        juce::ColourGradient (face[state], cx, cy - 24.0f, face[state].darker (0.25f), cx, cy + 24.0f, false));
    g.fillEllipse (cx - 24.0f, cy - 24.0f, 48.0f, 48.0f);
    // The outline and the centre dot share this colour, which is set once.
    g.setColour (Colour (0xff4ab4e4));
    g.drawEllipse (cx - 24.0f, cy - 24.0f, 48.0f, 48.0f, 2.5f);
    g.fillEllipse (cx - 6.0f, cy - 6.0f, 12.0f, 12.0f);
}

void comboArrow (Graphics& g, float w, float h)
{
    Path p;
    // A triangle pointing down, inset 12% at the sides and 14% at top and bottom.
    p.addTriangle (w * 0.12f, h * 0.14f, w * 0.88f, h * 0.14f, w * 0.5f, h * 0.86f);
    g.setColour (white);
    g.fillPath (p);
}

//==============================================================================
// Level meter: -65 dB at the bottom, +12 dB at the top, the bar between x 45 and 106.

float meterY (float db, float h) { return h * (12.0f - db) / 77.0f; }

void meterGradient (Graphics& g, float w, float h)
{
    // meterY maps +12 dB to 0 and -65 dB to h, spreading 77 dB over the height. For h = 530, 0 dB
    // falls at 530 × 12 / 77 ≈ 82.6.
    const float x0 = 45.0f, x1 = 106.0f;
    juce::ColourGradient grad (Colour (0xffff3b3b), 0, meterY (12.0f, h), Colour (0xff1fd17a), 0, meterY (-65.0f, h),
                               false);
    // Gradient stops are fractions of the gradient's length. Since meterY(12) is 0, 0 dB lands at
    // 12/77 ≈ 0.156 and -12 dB at 24/77 ≈ 0.312, between the top and bottom end colours.
    grad.addColour ((meterY (0.0f, h) - meterY (12.0f, h)) / h, Colour (0xffffd23f));
    grad.addColour ((meterY (-12.0f, h) - meterY (12.0f, h)) / h, Colour (0xff8ce85a));
    g.setGradientFill (grad);
    // LED segments: 4 pixels lit, 2 dark.
    for (float y = 0; y < h; y += 6.0f)
        g.fillRect (x0, y + 1.0f, x1 - x0, 4.0f);
    (void) w;
}

void meterScale (Graphics& g, float w, float h)
{
    const float x0 = 45.0f, x1 = 106.0f;
    g.setColour (white.withAlpha (0.45f));
    // The frame reaches 3 pixels beyond the bar on each side and 1 pixel in from the top and
    // bottom edges.
    g.drawRect (juce::Rectangle<float> (x0 - 3.0f, 1.0f, x1 - x0 + 6.0f, h - 2.0f), 2.0f);
    g.setColour (white);
    for (float db : { 12.0f, 6.0f, 0.0f, -6.0f, -12.0f, -18.0f, -24.0f, -30.0f, -40.0f, -50.0f, -65.0f })
    {
        // Clamping keeps the +12 and -65 ticks, which fall at y 0 and h, from being cut off by the
        // image edge.
        const float y = juce::jlimit (2.0f, h - 2.0f, meterY (db, h));
        // 0 dB gets the longest and thickest tick, and multiples of 12 get 22 pixels; the rest get
        // 14. fmod keeps the sign, so -12 gives -0, which still compares equal to 0.
        const float len = db == 0.0f ? 30.0f : (std::fmod (db, 12.0f) == 0.0f ? 22.0f : 14.0f);
        const float t = db == 0.0f ? 4.0f : 2.5f;
        // Matching ticks are drawn on both sides, 8 pixels clear of the bar.
        strokeLine (g, x0 - 8.0f - len, y, x0 - 8.0f, y, t);
        strokeLine (g, x1 + 8.0f, y, x1 + 8.0f + len, y, t);
    }
    (void) w;
}

//==============================================================================
// Ducking

void duckingCurve (Graphics& g, float w, float h, float depth)
{
    // The line runs at a quarter of the height. Depth 0 is flat, and depth 1 dips to 20 pixels
    // above the bottom. For h = 245 at depth 0.4: top 61.25, bottom 61.25 + 0.4 × 163.75 = 126.75.
    const float top = 0.25f * h, x0 = 14.0f, x1 = w - 14.0f;
    Path p;
    p.startNewSubPath (x0, top);
    if (depth <= 0.0f)
        p.lineTo (x1, top);
    else
    {
        const float bottom = top + depth * (h - 20.0f - top);
        p.lineTo (0.24f * w, top);
        // The curve eases down between 0.24 and 0.40 of the width, holds until 0.60, and eases
        // back up by 0.84.
        p.cubicTo (0.32f * w, top, 0.33f * w, bottom, 0.40f * w, bottom);
        p.lineTo (0.60f * w, bottom);
        p.cubicTo (0.70f * w, bottom, 0.72f * w, top, 0.84f * w, top);
        p.lineTo (x1, top);
    }
    g.setColour (white);
    g.strokePath (p, roundStroke (9.0f));
}

void rippleArcs (Graphics& g, float w, float h)
{
    // The centre sits 8 pixels above the bottom edge. Three arcs of radius 28, 56 and 84 span 0.95
    // either side of up; the outermost still fits within 192 × 106.
    const float cx = w / 2, cy = h - 8.0f;
    g.setColour (white);
    g.fillEllipse (cx - 9.0f, cy - 9.0f, 18.0f, 18.0f);
    for (int i = 1; i <= 3; ++i)
        strokeArc (g, cx, cy, 28.0f * (float) i, -0.95f, 0.95f, 8.0f);
}

//==============================================================================
// Signal flow: four layers of one path (each fourth dash), the shared mixing part and the
// annotation line. Coordinates follow where the main window's panels lie under the strip.

Path signalPath (bool bypassed)
{
    // The bus lies at y 455. The normal path leaves a gap from x 1070 to 1154, where the
    // conversion node is drawn. The bypassed path detours 95 pixels below it, through x 1112, the
    // node's centre.
    const float bus = 455.0f;
    Path p;
    p.startNewSubPath (167.0f, bus);
    if (bypassed)
    {
        // Around the conversion node, below it.
        p.lineTo (1030.0f, bus);
        p.cubicTo (1060.0f, bus, 1060.0f, bus + 95.0f, 1112.0f, bus + 95.0f);
        p.cubicTo (1164.0f, bus + 95.0f, 1164.0f, bus, 1194.0f, bus);
    }
    else
    {
        p.lineTo (1070.0f, bus);
        p.startNewSubPath (1154.0f, bus); // through the node
    }
    p.lineTo (2120.0f, bus);
    return p;
}

void signalFlowFrame (Graphics& g, float, float, bool bypassed, int layer)
{
    const float bus = 455.0f;
    const auto path = signalPath (bypassed);

    // Dashes of 26 pixels; dash k belongs to layer k mod 4.
    Path dashes;
    const float dash = 26.0f;
    juce::PathFlatteningIterator it (path);
    // along counts distance over all segments, so dash numbering runs on across the gap. Dash k
    // covers distances 26k to 26k + 26; for example, distance 60 lies in dash 2, which ends at 78.
    float along = 0;
    while (it.next())
    {
        if (it.subPathIndex < 0)
            continue;
        const juce::Line<float> seg (it.x1, it.y1, it.x2, it.y2);
        const float len = seg.getLength();
        float s = 0;
        while (s < len)
        {
            const int k = (int) ((along + s) / dash);
            // next is the end of dash k within this segment, or the segment's end when the dash
            // runs past it. A dash cut by a segment end carries on in the next segment under the
            // same k.
            const float next = std::min (len, (float) (k + 1) * dash - along);
            if (k % 4 == layer)
            {
                auto a = seg.getPointAlongLine (s), b = seg.getPointAlongLine (next);
                dashes.startNewSubPath (a);
                dashes.lineTo (b);
            }
            // The tiny step past next makes k move on to the following dash instead of landing on
            // the same boundary again.
            s = next + 0.0001f;
        }
        along += len;
    }
    g.setColour (white);
    // Butt ends keep each dash at its exact length, so the four layers tile the line without
    // overlap.
    g.strokePath (dashes, PathStrokeType (7.0f, PathStrokeType::mitered, PathStrokeType::butt));

    // Only layer index 3 carries the nodes and the arrow, so they appear once per bypass state.
    if (layer != 3)
        return;
    // Nodes on the brightest layer: source, conversion, and the arrow into the output.
    g.fillEllipse (167.0f - 14.0f, bus - 14.0f, 28.0f, 28.0f);
    // When bypassed, the node is a faint ring crossed by an X. Otherwise it is a full ring holding
    // two sine periods across 44 pixels.
    if (bypassed)
    {
        g.setColour (white.withAlpha (0.5f));
        g.drawEllipse (1112.0f - 40.0f, bus - 40.0f, 80.0f, 80.0f, 4.0f);
        strokeLine (g, 1112.0f - 18.0f, bus - 18.0f, 1112.0f + 18.0f, bus + 18.0f, 5.0f);
        strokeLine (g, 1112.0f - 18.0f, bus + 18.0f, 1112.0f + 18.0f, bus - 18.0f, 5.0f);
        g.setColour (white);
    }
    else
    {
        g.drawEllipse (1112.0f - 40.0f, bus - 40.0f, 80.0f, 80.0f, 7.0f);
        Path wave;
        for (int i = 0; i <= 40; ++i)
        {
            const float x = 1112.0f - 22.0f + 44.0f * (float) i / 40.0f;
            const float y = bus - 13.0f * std::sin (2.0f * pi * (float) i / 20.0f);
            i == 0 ? wave.startNewSubPath (x, y) : wave.lineTo (x, y);
        }
        g.strokePath (wave, roundStroke (5.0f));
    }
    Path arrow;
    // The arrowhead spans x 2112 to 2150, 4 pixels inside the 2154-pixel width. The path
    // underneath ends at 2120.
    arrow.addTriangle (2150.0f, bus, 2112.0f, bus - 22.0f, 2112.0f, bus + 22.0f);
    g.fillPath (arrow);
}

void signalFlowShared (Graphics& g, float, float)
{
    // This image has its own coordinates, with the bus at 453 rather than the frames' 455.
    const float bus = 453.0f;
    g.setColour (white);
    // Background input rising from the bottom row into the mixing point.
    Path aux;
    aux.startNewSubPath (8.0f, 700.0f);
    aux.lineTo (250.0f, 700.0f);
    aux.cubicTo (330.0f, 700.0f, 353.0f, 640.0f, 353.0f, bus + 30.0f);
    g.strokePath (aux, PathStrokeType (7.0f, PathStrokeType::curved, PathStrokeType::butt));
    g.fillEllipse (8.0f - 12.0f + 12.0f, 700.0f - 12.0f, 24.0f, 24.0f);

    // Mixing point with a plus, and the room node further on.
    g.drawEllipse (353.0f - 30.0f, bus - 30.0f, 60.0f, 60.0f, 7.0f);
    strokeLine (g, 353.0f - 14.0f, bus, 353.0f + 14.0f, bus, 6.0f);
    strokeLine (g, 353.0f, bus - 14.0f, 353.0f, bus + 14.0f, 6.0f);
    // The room node at x 696 is a ring with a smaller ring inside it.
    g.drawEllipse (696.0f - 30.0f, bus - 30.0f, 60.0f, 60.0f, 7.0f);
    g.drawEllipse (696.0f - 15.0f, bus - 15.0f, 30.0f, 30.0f, 4.0f);
}

void annotationLine (Graphics& g, float w, float)
{
    g.setColour (white);
    Path p;
    // A vertical drop, then a 45° diagonal of 101 pixels across and down, then a level run at y
    // 211 to a dot centred 18 pixels from the right edge.
    p.startNewSubPath (229.0f, 4.0f);
    p.lineTo (229.0f, 110.0f);
    p.lineTo (330.0f, 211.0f);
    p.lineTo (w - 18.0f, 211.0f);
    g.strokePath (p, PathStrokeType (4.0f, PathStrokeType::mitered, PathStrokeType::butt));
    g.fillEllipse (w - 26.0f, 211.0f - 8.0f, 16.0f, 16.0f);
}

//==============================================================================
// Reverb room types and size ring

void roomBox (Graphics& g, float w, float h, float bw, float bh, float depth, bool arched, int columns)
{
    // A room in oblique projection, centred.
    const float dx = depth * 0.6f, dy = -depth * 0.45f;
    // dy is negative, so the back face sits up and to the right. The arch rises 0.225 of bh, half
    // of the 0.45 control offset of the quadratic. x0 and y0 centre the whole drawing. For
    // example, roomBox(96, 76, 56) at 256 gives dx 33.6, dy -25.2, x0 63.2 and y0 102.6.
    const float arch = arched ? 0.225f * bh : 0.0f;
    const float x0 = (w - bw - dx) / 2, y0 = (h - (bh - dy + arch)) / 2 - dy + arch;
    const float t = 6.0f;
    g.setColour (white);

    // roof draws the front face's left edge up, its top (straight or arched) and its right edge
    // down. The bottom edge is added afterwards by a lineTo back to the starting corner.
    auto roof = [&] (float ox, float oy)
    {
        Path p;
        p.startNewSubPath (ox, oy + bh);
        p.lineTo (ox, oy);
        if (arched)
            p.quadraticTo (ox + bw / 2, oy - bh * 0.45f, ox + bw, oy);
        else
            p.lineTo (ox + bw, oy);
        p.lineTo (ox + bw, oy + bh);
        return p;
    };
    // The back wall shows only its roof line and right edge; its left edge is hidden.
    Path back;
    {
        const float ox = x0 + dx, oy = y0 + dy;
        back.startNewSubPath (ox, oy);
        if (arched)
            back.quadraticTo (ox + bw / 2, oy - bh * 0.45f, ox + bw, oy);
        else
            back.lineTo (ox + bw, oy);
        back.lineTo (ox + bw, oy + bh);
    }
    // The back wall is drawn faint and thinner first, so the front face strokes over it.
    g.setColour (white.withAlpha (0.45f));
    g.strokePath (back, roundStroke (t * 0.6f));
    g.setColour (white);
    Path front = roof (x0, y0);
    front.lineTo (x0, y0 + bh);
    g.strokePath (front, roundStroke (t));
    // Depth edges leave from the top-left, top-right and bottom-right corners; the bottom-left one
    // is hidden.
    for (auto [fx, fy] : { std::pair { x0, y0 }, { x0 + bw, y0 }, { x0 + bw, y0 + bh } })
        strokeLine (g, fx, fy, fx + dx, fy + dy, t * 0.8f);
    if (arched)
        strokeLine (g, x0 + bw / 2, y0 - bh * 0.225f, x0 + bw / 2 + dx, y0 - bh * 0.225f + dy, t * 0.6f);
    for (int i = 1; i <= columns; ++i)
    {
        // Columns split the width into columns + 1 equal parts and start a quarter of the way down
        // the wall. For example, 3 columns at bw 160 stand 40, 80 and 120 pixels in.
        const float x = x0 + bw * (float) i / (float) (columns + 1);
        strokeLine (g, x, y0 + bh * 0.25f, x, y0 + bh, t * 0.7f);
    }
}

void plate (Graphics& g, float w, float h)
{
    g.setColour (white);
    Path p;
    // A parallelogram seen at an angle. Each corner carries a post 0.26 of the height tall with a
    // ball on top.
    p.startNewSubPath (0.16f * w, 0.58f * h);
    p.lineTo (0.64f * w, 0.40f * h);
    p.lineTo (0.86f * w, 0.52f * h);
    p.lineTo (0.38f * w, 0.70f * h);
    p.closeSubPath();
    g.strokePath (p, roundStroke (6.0f));
    for (auto [x, y] : { std::pair { 0.16f, 0.58f }, { 0.64f, 0.40f }, { 0.86f, 0.52f }, { 0.38f, 0.70f } })
    {
        strokeLine (g, x * w, y * h, x * w, y * h - 0.26f * h, 3.5f);
        g.fillEllipse (x * w - 6.0f, y * h - 0.26f * h - 6.0f, 12.0f, 12.0f);
    }
    // Vibration lines on the plate.
    g.setColour (white.withAlpha (0.6f));
    for (int i = 1; i <= 3; ++i)
    {
        // f = 1/4, 1/2 and 3/4 place three lines parallel to the long edges, spaced between the
        // near edge and the far edge.
        const float f = (float) i / 4.0f;
        strokeLine (g, (0.16f + 0.22f * f) * w, (0.58f + 0.12f * f) * h, (0.64f + 0.22f * f) * w,
                    (0.40f + 0.12f * f) * h, 3.0f);
    }
}

void sizeRing (Graphics& g, float w, float h)
{
    g.setColour (white);
    // The outer ellipse is inset 5 for its 7-pixel stroke. The faint inner one is inset 16% of the
    // width and 20% of the height, so at 455 × 98 it spans about 309 × 59.
    g.drawEllipse (juce::Rectangle<float> (0, 0, w, h).reduced (5.0f), 7.0f);
    g.setColour (white.withAlpha (0.4f));
    g.drawEllipse (juce::Rectangle<float> (0, 0, w, h).reduced (w * 0.16f, h * 0.2f), 3.5f);
}

//==============================================================================
// Symbols

void placeholder (Graphics& g, float w, float h)
{
    g.setColour (white);
    // A framed figure: a circle for the head and a body closed by two quadratics between 0.56 and
    // 0.80 of the height.
    g.drawRoundedRectangle (juce::Rectangle<float> (0, 0, w, h).reduced (6.0f), 24.0f, 6.0f);
    const float cx = w / 2;
    g.fillEllipse (cx - 30.0f, h * 0.22f, 60.0f, 60.0f);
    Path body;
    body.startNewSubPath (cx - 62.0f, h * 0.80f);
    body.quadraticTo (cx - 58.0f, h * 0.56f, cx, h * 0.56f);
    body.quadraticTo (cx + 58.0f, h * 0.56f, cx + 62.0f, h * 0.80f);
    body.closeSubPath();
    g.fillPath (body);
}

void keylock (Graphics& g, float w, float h)
{
    g.setColour (white);
    Path shackle;
    shackle.startNewSubPath (w * 0.30f, h * 0.46f);
    shackle.lineTo (w * 0.30f, h * 0.32f);
    // The arc goes from -pi/2 to pi/2 in the from-up, clockwise convention, so it passes over the
    // top from left to right. Its radius of 0.20 of the width meets the legs at 0.30 and 0.70.
    shackle.addCentredArc (w * 0.5f, h * 0.32f, w * 0.20f, w * 0.20f, 0.0f, -pi / 2, pi / 2);
    shackle.lineTo (w * 0.70f, h * 0.46f);
    g.strokePath (shackle, PathStrokeType (8.0f, PathStrokeType::curved, PathStrokeType::butt));
    Path body;
    body.addRoundedRectangle (w * 0.18f, h * 0.44f, w * 0.64f, h * 0.46f, 8.0f);
    // Even-odd filling turns the keyhole ellipse added after this into a hole in the body.
    body.setUsingNonZeroWinding (false);
    body.addEllipse (w * 0.5f - 6.0f, h * 0.60f - 6.0f, 12.0f, 12.0f);
    g.fillPath (body);
}

void mic (Graphics& g, float w, float h)
{
    const float cx = w / 2;
    g.setColour (white);
    g.fillRoundedRectangle (cx - 30.0f, 8.0f, 60.0f, 112.0f, 30.0f);
    Path holder;
    holder.startNewSubPath (cx - 48.0f, 78.0f);
    holder.lineTo (cx - 48.0f, 92.0f);
    // The holder's legs start at y 78 and form a U that bottoms out at 148. Below it, a stem runs
    // to 30 pixels above the image bottom and a foot sits 20 pixels above it.
    holder.quadraticTo (cx - 48.0f, 148.0f, cx, 148.0f);
    holder.quadraticTo (cx + 48.0f, 148.0f, cx + 48.0f, 92.0f);
    holder.lineTo (cx + 48.0f, 78.0f);
    g.strokePath (holder, roundStroke (9.0f));
    strokeLine (g, cx, 150.0f, cx, h - 30.0f, 9.0f);
    strokeLine (g, cx - 36.0f, h - 20.0f, cx + 36.0f, h - 20.0f, 10.0f);
}

void gear (Graphics& g, float w, float h)
{
    const float cx = w / 2, cy = h / 2;
    const int teeth = 8;
    Path p;
    for (int i = 0; i < teeth * 4; ++i)
    {
        // Each tooth: rise, top, fall, root.
        const float a = 2.0f * pi * (float) i / (float) (teeth * 4) - pi / (float) (teeth * 4) * 1.5f;
        // Tooth tops lie at radius 0.47 of the width, roots at 0.36.
        const float r = (i % 4 == 1 || i % 4 == 2) ? 0.47f * w : 0.36f * w;
        auto pt = polar (cx, cy, r, a);
        i == 0 ? p.startNewSubPath (pt) : p.lineTo (pt);
    }
    p.closeSubPath();
    // Corners are rounded by 5 pixels. Even-odd filling then makes the centre circle, 0.30 of the
    // size across, a hole.
    p = p.createPathWithRoundedCorners (5.0f);
    p.setUsingNonZeroWinding (false);
    p.addEllipse (cx - 0.15f * w, cy - 0.15f * h, 0.30f * w, 0.30f * h);
    g.setColour (white);
    g.fillPath (p);
}

void signalSymbol (Graphics& g, float w, float h)
{
    const float cx = w / 2, cy = h / 2;
    g.setColour (white);
    g.drawEllipse (juce::Rectangle<float> (0, 0, w, h).reduced (10.0f), 9.0f);
    Path wave;
    // 120 segments draw 2.5 sine periods across 0.6 of the width under a half-sine envelope, so
    // the wave starts and ends on the centre line.
    for (int i = 0; i <= 120; ++i)
    {
        const float t = (float) i / 120.0f;
        const float x = cx - 0.30f * w + 0.60f * w * t;
        const float env = std::sin (pi * t);
        const float y = cy - 0.22f * h * env * std::sin (2.0f * pi * 2.5f * t);
        i == 0 ? wave.startNewSubPath (x, y) : wave.lineTo (x, y);
    }
    g.strokePath (wave, roundStroke (10.0f));
}

// A crescent moon: the points of the full circle outside the bite circle, then the points of
// the bite circle inside the full circle, joined into one outline.
void moonMark (Graphics& g, float cx, float cy, float r)
{
    // The bite circle has 0.92 of the moon's radius and sits up and to the right of the moon's
    // centre.
    const juce::Point<float> c1 (cx, cy), c2 (cx + r * 0.55f, cy - r * 0.25f);
    const float r2 = r * 0.92f;
    const int n = 360;
    std::vector<juce::Point<float>> outer, inner;
    // atan2(dx, -dy) gives polar's angle from the moon's centre toward the bite. Scanning from
    // there, and skipping i = 0 (the point facing the bite), makes the kept outer points one
    // unbroken run in outline order.
    const float towardsBite = std::atan2 (c2.x - c1.x, -(c2.y - c1.y));
    for (int i = 1; i < n; ++i)
    {
        auto pt = polar (cx, cy, r, towardsBite + 2.0f * pi * (float) i / (float) n);
        if (pt.getDistanceFrom (c2) > r2)
            outer.push_back (pt);
    }
    const float towardsMoon = std::atan2 (c1.x - c2.x, -(c1.y - c2.y));
    // The bite circle is scanned around the direction back to the moon, with i from -179 to 179,
    // so the points inside the moon also form one run.
    for (int i = -n / 2 + 1; i < n / 2; ++i)
    {
        auto pt = polar (c2.x, c2.y, r2, towardsMoon + 2.0f * pi * (float) i / (float) n);
        if (pt.getDistanceFrom (c1) < r)
            inner.push_back (pt);
    }
    // A bite that covers the moon or misses it leaves one list empty, and then nothing is drawn.
    if (outer.empty() || inner.empty())
        return;
    // inner is reversed when needed, so the outline carries on from the last outer point to the
    // nearer end of the inner run.
    if (outer.back().getDistanceFrom (inner.front()) > outer.back().getDistanceFrom (inner.back()))
        std::reverse (inner.begin(), inner.end());
    Path crescent;
    crescent.startNewSubPath (outer.front());
    for (auto& pt : outer)
        crescent.lineTo (pt);
    for (auto& pt : inner)
        crescent.lineTo (pt);
    crescent.closeSubPath();
    g.fillPath (crescent);
}

void appLogo (Graphics& g, float w, float h)
{
    g.setColour (white);
    // The moon sits at x 92 with radius 72. The wave runs from x 190 to 20 pixels short of the
    // right edge.
    moonMark (g, 92.0f, h / 2, 72.0f);
    Path wave;
    for (int i = 0; i <= 300; ++i)
    {
        const float t = (float) i / 300.0f;
        const float x = 190.0f + (w - 210.0f) * t;
        // There are 4.5 periods in all. The envelope's floor of 0.25 keeps the amplitude near the
        // ends from falling to zero, and exp(-1.2t) shrinks the right end to about 0.30 of the
        // left.
        const float env = 0.25f + 0.75f * std::sin (pi * t);
        const float y = h / 2 - 52.0f * env * std::sin (2.0f * pi * 4.5f * t) * std::exp (-1.2f * t);
        i == 0 ? wave.startNewSubPath (x, y) : wave.lineTo (x, y);
    }
    g.strokePath (wave, roundStroke (10.0f));
}

void appIcon (Graphics& g, float w, float h)
{
    const auto r = juce::Rectangle<float> (0, 0, w, h).reduced (2.0f);
    // A diagonal gradient runs from corner to corner. The moon sits left of centre. The two arcs
    // have radii 0.26 and 0.36 of the width and sweep from upper right (0.55) to lower right (2.6)
    // in polar's convention.
    g.setGradientFill (juce::ColourGradient (Colour (0xff212b46), 0, 0, Colour (0xff030407), w, h, false));
    g.fillRoundedRectangle (r, 12.0f);
    g.setColour (Colour (0xff4ab4e4));
    g.drawRoundedRectangle (r, 12.0f, 2.0f);
    g.setColour (white);
    moonMark (g, w * 0.42f, h * 0.5f, w * 0.26f);
    g.setColour (Colour (0xff51ede5));
    for (int i = 1; i <= 2; ++i)
        strokeArc (g, w * 0.50f, h * 0.5f, w * (0.16f + 0.10f * (float) i), 0.55f, 2.6f, 3.5f);
}

// A neutral badge for the audio-driver notice: a framed interface with level bars, no lettering.
void driverBadge (Graphics& g, float w, float h)
{
    g.setColour (white);
    g.drawRoundedRectangle (juce::Rectangle<float> (0, 0, w, h).reduced (8.0f), 36.0f, 8.0f);
    const auto box = juce::Rectangle<float> (w * 0.16f, h * 0.26f, w * 0.68f, h * 0.48f);
    g.drawRoundedRectangle (box, 14.0f, 6.0f);
    const float bars[] = { 0.45f, 0.8f, 0.6f, 1.0f, 0.7f, 0.35f };
    // Six bars sit at steps of 0.13 of the box width, starting 0.12 in, each 0.075 wide. Heights
    // are fractions of the box height less 40, and every bar stands 20 pixels above the box
    // bottom; odd-numbered bars are dimmed.
    const float bw = box.getWidth() * 0.075f;
    for (int i = 0; i < 6; ++i)
    {
        const float x = box.getX() + box.getWidth() * (0.12f + 0.13f * (float) i);
        const float bh = (box.getHeight() - 40.0f) * bars[i];
        g.setColour (white.withAlpha (i % 2 == 0 ? 1.0f : 0.7f));
        g.fillRoundedRectangle (x, box.getBottom() - 20.0f - bh, bw, bh, 4.0f);
    }
    g.setColour (white);
    // Three dots in a row at 0.84 of the height, below the box.
    for (float x : { w * 0.30f, w * 0.5f, w * 0.70f })
        g.fillEllipse (x - 9.0f, h * 0.84f - 9.0f, 18.0f, 18.0f);
}

// The window's background: dark navy with soft light and a faint grid; opaque.
void background (Graphics& g, float w, float h)
{
    // A vertical base gradient comes first. Then come two radial glows (the true flag), each
    // reaching from its centre to the second point: 0.45 of the width for the first and 0.30 for
    // the second. Last, 2-pixel grid lines are drawn every 96 pixels.
    g.setGradientFill (juce::ColourGradient (Colour (0xff0d1630), 0, 0, Colour (0xff030407), 0, h, false));
    g.fillAll();
    juce::ColourGradient glow (Colour (0x404ab4e4), w * 0.30f, h * 0.42f, Colour (0x004ab4e4), w * 0.30f + w * 0.45f,
                               h * 0.42f, true);
    g.setGradientFill (glow);
    g.fillRect (0.0f, 0.0f, w, h);
    juce::ColourGradient glow2 (Colour (0x2851ede5), w * 0.80f, h * 0.70f, Colour (0x0051ede5), w * 0.80f + w * 0.30f,
                                h * 0.70f, true);
    g.setGradientFill (glow2);
    g.fillRect (0.0f, 0.0f, w, h);
    g.setColour (Colour (0x0cffffff));
    for (float x = 0; x < w; x += 96.0f)
        g.fillRect (x, 0.0f, 2.0f, h);
    for (float y = 0; y < h; y += 96.0f)
        g.fillRect (0.0f, y, w, 2.0f);
}

//==============================================================================
std::vector<SkinImage> makeTable()
{
    // Row order here becomes the order of images.list. mask adds a row with opaque false. The
    // background, the only opaque row, is pushed directly, as are a few rows with hand-built
    // lambdas.
    std::vector<SkinImage> t;
    auto mask = [&t] (std::string n, int w, int h, std::function<void (Graphics&, float, float)> f) {
        t.push_back ({ n, w, h, false, std::move (f) });
    };

    mask ("app_logo.png", 590, 180, appLogo);
    // The slice9 numbers in these names are the left, top, right and bottom corner sizes. The
    // drawing functions keep their ornaments inside those corners.
    mask ("button_large_default_slice9_l52_t52_r53_b53.png", 105, 105, largeButton);
    mask ("button_small_default_slice9_l20_t20_r24_b24.png", 43, 43,
          [] (Graphics& g, float w, float h) { smallButton (g, w, h, false); });
    mask ("button_small_selected_slice9_l20_t20_r24_b24.png", 43, 43,
          [] (Graphics& g, float w, float h) { smallButton (g, w, h, true); });
    mask ("checkmark_check.png", 66, 66, [] (Graphics& g, float w, float h) { checkmark (g, w, h, true); });
    mask ("checkmark_uncheck.png", 66, 66, [] (Graphics& g, float w, float h) { checkmark (g, w, h, false); });
    mask ("ducking_flat.png", 443, 245, [] (Graphics& g, float w, float h) { duckingCurve (g, w, h, 0.0f); });
    mask ("ducking_reactor_dot.png", 32, 32,
          [] (Graphics& g, float w, float h)
          {
              g.setColour (white);
              g.fillEllipse (2.0f, 2.0f, w - 4.0f, h - 4.0f);
          });
    mask ("ducking_reactor_ripple.png", 192, 106, rippleArcs);
    mask ("ducking_strong.png", 443, 245, [] (Graphics& g, float w, float h) { duckingCurve (g, w, h, 1.0f); });
    mask ("ducking_weak.png", 443, 245, [] (Graphics& g, float w, float h) { duckingCurve (g, w, h, 0.4f); });
    mask ("hairline_slice9_l1_t1_r3_b3.png", 4, 4, [] (Graphics& g, float, float) { g.fillAll (white); });
    mask ("hud_panel_slice9_l205_t190_r225_b240.png", 431, 431, hudPanel);
    mask ("knob_guide.png", 256, 256, knobGuide);
    mask ("knob_wheel.png", 256, 256, knobWheel);
    mask ("knob_wheel_current_point_base_center.png", 256, 256, knobPointer);
    t.push_back ({ "level_meter_max_gradient.png", 151, 530, false, meterGradient });
    mask ("level_meter_scale_guide.png", 151, 530, meterScale);
    // Eight frames: bypass off and on, each split into layers 1of4 to 4of4. The lambda captures
    // bypass and layer by value, so each row keeps its own pair.
    for (int bypass = 0; bypass < 2; ++bypass)
        for (int layer = 0; layer < 4; ++layer)
        {
            const auto name = std::string ("signalflow_bypass_") + (bypass ? "on_" : "off_")
                              + std::to_string (layer + 1) + "of4.png";
            mask (name, 2154, 792,
                  [bypass, layer] (Graphics& g, float w, float h) { signalFlowFrame (g, w, h, bypass != 0, layer); });
        }
    mask ("signalflow_shared.png", 925, 790, signalFlowShared);
    // Thumb states 0, 1 and 2 index the halo and face tables in sliderThumb.
    for (int i = 0; i < 3; ++i)
        t.push_back ({ i == 0   ? "slider_thumb_default.png"
                       : i == 1 ? "slider_thumb_hover.png"
                                : "slider_thumb_pressed.png",
                       80, 80, false, [i] (Graphics& g, float w, float h) { sliderThumb (g, w, h, i); } });
    mask ("space_annotation_line.png", 461, 317, annotationLine);
    mask ("space_size_ring.png", 455, 98, sizeRing);
    mask ("space_type_a.png", 256, 256,
          [] (Graphics& g, float w, float h) { roomBox (g, w, h, 96, 76, 56, false, 0); });
    mask ("space_type_b.png", 256, 256,
          [] (Graphics& g, float w, float h) { roomBox (g, w, h, 140, 100, 80, false, 0); });
    mask ("space_type_c.png", 256, 256,
          [] (Graphics& g, float w, float h) { roomBox (g, w, h, 110, 76, 60, true, 1); });
    mask ("space_type_d.png", 256, 256,
          [] (Graphics& g, float w, float h) { roomBox (g, w, h, 136, 86, 70, true, 2); });
    mask ("space_type_e.png", 256, 256,
          [] (Graphics& g, float w, float h) { roomBox (g, w, h, 160, 96, 80, true, 3); });
    mask ("space_type_f.png", 256, 256, plate);
    mask ("symbol_image_placeholder.png", 208, 209, placeholder);
    mask ("symbol_keylock.png", 84, 84, keylock);
    mask ("symbol_mic.png", 123, 231, mic);
    mask ("symbol_open_combo_box.png", 63, 36, comboArrow);
    mask ("symbol_settings.png", 190, 190, gear);
    mask ("symbol_signal.png", 260, 260, signalSymbol);
    t.push_back ({ "icon_parlune_master_20190328_1024x1024-64.png", 64, 64, false, appIcon });
    mask ("ASIO-compatible-logo-Steinberg-TM-BW-wo-text.png", 474, 301, driverBadge);
    t.push_back ({ "ZephynePC_GUI_Main_Sample_Bg.png", 2880, 1800, true, background });
    return t;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: parlune_skin_images <output folder>\n";
        return 2;
    }
    // A relative argument is resolved against the working directory. createDirectory also succeeds
    // when the folder already exists.
    const juce::File folder (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    if (! folder.createDirectory())
    {
        std::cerr << "cannot create " << argv[1] << "\n";
        return 1;
    }

    juce::String list;
    for (const auto& item : makeTable())
    {
        // The true argument clears ARGB images to transparent, so masks keep alpha wherever
        // nothing is drawn. The background is RGB because it fills every pixel.
        juce::Image image (item.opaque ? juce::Image::RGB : juce::Image::ARGB, item.width, item.height, true,
                           juce::SoftwareImageType());
        {
            // The Graphics context is scoped so that it is finished before the image is encoded.
            Graphics g (image);
            item.draw (g, (float) item.width, (float) item.height);
        }

        juce::MemoryOutputStream png;
        if (! juce::PNGImageFormat().writeImageToStream (image, png))
        {
            std::cerr << "cannot encode " << item.fileName << "\n";
            return 1;
        }
        const auto file = folder.getChildFile (juce::String (item.fileName));
        juce::MemoryBlock existing;
        // A file is rewritten only when it cannot be loaded or its bytes differ from the new PNG,
        // so a rerun leaves unchanged images untouched.
        if (! (file.loadFileAsData (existing) && existing == png.getMemoryBlock())
            && ! file.replaceWithData (png.getData(), png.getDataSize()))
        {
            std::cerr << "cannot write " << file.getFullPathName() << "\n";
            return 1;
        }
        list << juce::String (item.fileName) << "\n";
    }

    // images.list is written last, one name per line with \n endings, listing only the images
    // written above.
    if (! folder.getChildFile ("images.list").replaceWithText (list, false, false, "\n"))
    {
        std::cerr << "cannot write images.list\n";
        return 1;
    }
    return 0;
}
