#pragma once
// Where the main UI container puts each panel in a window of a given size (content rectangle of
// the default window's aspect, centred; rows and columns split by golden-ratio shares), so that
// widgets and panels can be tried at the size they get in the window.

#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>

namespace testsupport
{

struct MainUILayout
{
    juce::Rectangle<int> whole, content, header, voiceInput, voiceModel, output, footer, auxInput, ducking, mixLevel,
        reverb, noiseGate;
};

// defaultWidth is the default window width the layout takes its aspect from.
// Cuts lengths off the front of what is left; a cut never takes more than what is left.
struct Cutter
{
    float position, left;

    struct Cut
    {
        float start, length;
    };

    Cut take (float wanted)
    {
        const Cut cut { position, std::min (left, wanted) };
        position += cut.length;
        left -= cut.length;
        return cut;
    }
};

inline MainUILayout mainUILayout (int width, int height, int defaultWidth = 1344)
{
    // Each of x, y, width and height rounded on its own, halves to even.
    auto snap = [] (float x, float y, float w, float h)
    {
        auto r = [] (float v) { return (int) std::nearbyint (v); };
        return juce::Rectangle<int> (r (x), r (y), r (w), r (h));
    };

    MainUILayout l;
    const float W = (float) width, H = (float) height;
    l.whole = { 0, 0, width, height };

    const int Dh = (int) (defaultWidth / 1.6);
    const float aspect = (float) defaultWidth / (float) Dh;
    float cw = aspect * H, ch = H;
    if (W / H < aspect)
    {
        cw = W;
        ch = ((float) Dh / (float) defaultWidth) * W;
    }
    else if (W / H == aspect)
        cw = ((float) defaultWidth / (float) Dh) * H;

    const float x0 = W * 0.5f - cw * 0.5f, y0 = H * 0.5f - ch * 0.5f;
    l.content = snap (x0, y0, cw, ch);

    const float m = 0.0139f * cw;
    const float ix = x0 + m, iw = std::max (0.0f, cw - 2.0f * m);

    Cutter rows { y0, ch };
    const auto header = rows.take (std::min (ch, 0.156f * ch));
    l.header = snap (ix, header.start, iw, header.length);

    const auto topRow = rows.take (0.5216165f * ch);
    Cutter top { ix, iw };
    const auto voiceInput = top.take (std::min (iw, (2.0f * iw / 3.0f) * 0.38197097f));
    const auto voiceModel = top.take ((2.0f * iw / 3.0f) * 0.61802906f);
    top.take ((iw / 3.0f) * 0.38197097f);
    l.voiceInput = snap (voiceInput.start, topRow.start, voiceInput.length, topRow.length);
    l.voiceModel = snap (voiceModel.start, topRow.start, voiceModel.length, topRow.length);
    l.output = snap (top.position, topRow.start, top.left, topRow.length);

    const float footerHeight = std::min (rows.left, 0.04f * ch);
    l.footer = snap (ix, rows.position + rows.left - footerHeight, iw, footerHeight);
    rows.left -= footerHeight;

    const auto bottomRow = rows.take (0.28238344f * ch);
    Cutter bottom { ix, iw };
    juce::Rectangle<int>* cells[] = { &l.auxInput, &l.ducking, &l.mixLevel, &l.reverb };
    const float widths[] = { std::min (iw, (iw / 3.0f) * 0.38197097f), (iw / 3.0f) * 0.61802906f, iw / 6.0f,
                             iw / 3.0f };
    for (int i = 0; i < 4; ++i)
    {
        const auto column = bottom.take (widths[i]);
        *cells[i] = snap (column.start, bottomRow.start, column.length, bottomRow.length);
    }
    l.noiseGate = snap (bottom.position, bottomRow.start, bottom.left, bottomRow.length);
    return l;
}

} // namespace testsupport
