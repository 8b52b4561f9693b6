// Where every element of every panel of the main window lies, in the default window of a
// 1920 x 1080 display (1344 x 840) and in the smallest one (1065 x 665). The expected places are
// worked out here from the layout's own numbers (the container's rows and columns, each panel's
// shares, insets and image sizes), not taken from the code that lays the panels out; an element
// more than 2 pixels from its place fails.
#include "app/ZephyneUI.h"

#include "audio/ZephyneAudioService.h"

#include "tests/support/JackTestSupport.h"
#include "tests/support/MainUILayout.h"
#include "tests/support/SettingsPanelSession.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace testsupport;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float major = 0.61802906f; // golden shares of a length
constexpr float minor = 0.38197097f;
constexpr float tolerance = 2.0f;

int whole (float v) { return (int) v; } // truncation toward zero, as the layouts take it

Rect rect (int x, int y, int w, int h) { return juce::Rectangle<int> (x, y, w, h).toFloat(); }

// An image of that size fitted into the box with its proportions, centred.
Rect fitted (juce::Rectangle<float> image, Rect box)
{
    const float scale = std::min (box.getWidth() / image.getWidth(), box.getHeight() / image.getHeight());
    return Rect (image.getWidth() * scale, image.getHeight() * scale).withCentre (box.getCentre());
}

// Where a drawable draws its image, in the coordinates of a component above it.
Rect drawnArea (const juce::Drawable& drawable, const juce::Component& relativeTo)
{
    const auto area = drawable.getDrawableBounds().transformedBy (drawable.getTransform());
    return relativeTo.getLocalArea (drawable.getParentComponent(), area);
}

Rect areaOf (const juce::Component& c, const juce::Component& relativeTo)
{
    return relativeTo.getLocalArea (&c, c.getLocalBounds()).toFloat();
}

const juce::Drawable& drawable (const juce::Component& c) { return dynamic_cast<const juce::Drawable&> (c); }

// One element: where it is and where the layout puts it, both in the main UI's coordinates.
struct Placed
{
    juce::String name;
    Rect actual, expected;
};

void expectPlaced (const std::vector<Placed>& elements)
{
    for (const auto& e : elements)
    {
        const auto& a = e.actual;
        const auto& x = e.expected;
        const bool near = std::abs (a.getX() - x.getX()) <= tolerance && std::abs (a.getY() - x.getY()) <= tolerance
                          && std::abs (a.getRight() - x.getRight()) <= tolerance
                          && std::abs (a.getBottom() - x.getBottom()) <= tolerance;
        EXPECT_TRUE (near) << e.name << ": at " << a.toString() << ", its place is " << x.toString();
    }
}

// The large frame of the input, voice-model and output panels and the content inside it.
struct HudArea
{
    juce::Rectangle<int> frame, content;
};

HudArea hudArea (int W, int H)
{
    const int m1 = whole ((float) H * 0.0139f * 3.0f);
    const juce::Rectangle<int> frame (m1, m1, W - 2 * m1, H - 2 * m1);
    const int m2 = whole ((float) frame.getHeight() * 0.0139f * 5.0f);
    return { frame, frame.reduced (m2) };
}

// The knob column of the level panels: knob, title and value box, in a column at x of width W.
struct KnobColumn
{
    Rect knob, title, value;
    int knobH, titleH, valueH;
};

KnobColumn knobColumn (int x, int W, int H)
{
    KnobColumn k;
    k.knobH = std::min (H, whole ((float) H * major));
    const int t = whole ((float) H * minor);
    k.titleH = std::min (H - k.knobH, whole ((float) t * minor));
    k.valueH = std::min (H - k.knobH - k.titleH, whole ((float) t * major));
    k.knob = rect (x + 12, 12, W - 24, k.knobH - 24);
    k.title = rect (x, k.knobH, W, k.titleH);
    k.value = rect (x + 32 + 6, k.knobH + k.titleH + 6, W - 64 - 12, k.valueH - 12);
    return k;
}

struct Window
{
    explicit Window (int width, int height)
        : session (RunMode::normal)
        , ui (service, session.library())
    {
        ui.setSize (width, height);
        layout = mainUILayout (width, height);
    }

    NoJackServer noDevice;
    ScopedSkinLookAndFeel skin;
    SettingsPanelSession session;
    ambrel::ZephyneAudioService service;
    ambrel::ZephyneUI ui;
    MainUILayout layout;

    Rect at (const juce::Component& c) { return areaOf (c, ui); }
    Rect drawn (const juce::Component& c) { return drawnArea (drawable (c), ui); }
};

// The default window of a 1920 x 1080 display, and the smallest one.
class MainWindowLayout : public testing::TestWithParam<std::pair<int, int>>
{
protected:
    Window w { GetParam().first, GetParam().second };
    ambrel::ZephyneUI& ui = w.ui;
    const int width = GetParam().first, height = GetParam().second;
};
} // namespace

INSTANTIATE_TEST_SUITE_P (DefaultAndSmallest, MainWindowLayout,
                          testing::Values (std::pair { 1344, 840 }, std::pair { 1065, 665 }),
                          [] (const testing::TestParamInfo<std::pair<int, int>>& info)
                          { return std::to_string (info.param.first) + "x" + std::to_string (info.param.second); });

TEST_P (MainWindowLayout, TheContainerPutsEachPanelInItsRowAndColumn)
{
    const auto& l = w.layout;

    expectPlaced ({
        { "background", w.at (ui.getBackGroundUI()), l.whole.toFloat() },
        { "caution banner", w.at (ui.getCautionUI()), l.whole.toFloat() },
        { "signal flow", w.at (ui.getSignalFlowUI()), l.content.toFloat() },
        { "header", w.at (ui.getHeaderUI()), l.header.toFloat() },
        { "voice input", w.at (ui.getVoiceInputUI()), l.voiceInput.toFloat() },
        { "voice model", w.at (ui.getVoiceModelUI()), l.voiceModel.toFloat() },
        { "output", w.at (ui.getOutputUI()), l.output.toFloat() },
        { "footer", w.at (ui.getFooterUI()), l.footer.toFloat() },
        { "AUX input", w.at (ui.getAuxInputUI()), l.auxInput.toFloat() },
        { "ducking", w.at (ui.getDuckingUI()), l.ducking.toFloat() },
        { "mix level", w.at (ui.getMixLevelUI()), l.mixLevel.toFloat() },
        { "reverb", w.at (ui.getReverbUI()), l.reverb.toFloat() },
        { "noise gate", w.at (ui.getNoiseGateUI()), l.noiseGate.toFloat() },
    });
}

TEST_P (MainWindowLayout, HeaderFooterAndCautionBanner)
{
    auto& header = w.ui.getHeaderUI();
    auto& footer = w.ui.getFooterUI();

    // Header: the hairline along the bottom, the logo (590 x 180) 2.5 heights wide at the
    // left, the gear in the square at the right end, 12 pixels in.
    {
        const auto o = w.layout.header.getPosition();
        const int W = w.layout.header.getWidth(), H = w.layout.header.getHeight();
        const int Hl = std::min (H, 2), Hm = H - Hl;
        const int Lw = std::min (W, whole (2.5f * (float) H)), d = whole (0.2f * (float) Hm);
        const int Bw = std::min (W - Lw, H);
        expectPlaced ({
            { "hairline", w.at (*header.getChildComponent (1)), rect (0, H - Hl, W, Hl) + o.toFloat() },
            { "logo", w.drawn (*header.getChildComponent (2)),
              fitted ({ 590, 180 }, rect (0, d, Lw, Hm - 2 * d)) + o.toFloat() },
            { "gear", w.at (header.getSettingsButton()), rect (W - Bw + 12, 12, Bw - 24, Hm - 24) + o.toFloat() },
        });
    }

    // Footer: the notice over all of it; the link a third wide, ending at 99 % of the width,
    // 1.4 heights high, reaching 10 % of the height below the bottom.
    {
        const auto o = w.layout.footer.getPosition().toFloat();
        const float W = (float) w.layout.footer.getWidth(), H = (float) w.layout.footer.getHeight();
        const int Lw = whole (0.33f * W), Lh = whole (1.4f * H);
        expectPlaced ({
            { "notice", w.at (*footer.getChildComponent (0)), Rect (W, H) + o },
            { "powered-by link", w.at (footer.getPoweredByLink()),
              rect (whole (0.99f * W - (float) Lw), whole (1.1f * H - (float) Lh), Lw, Lh) + o },
        });
    }

    // The banner's gear lies over the header's, in the content rectangle.
    {
        auto& banner = w.ui.getCautionUI();
        const auto content = w.layout.content.toFloat();
        const int m = whole (0.0139f * content.getWidth());
        const int U = juce::roundToInt (content.getWidth()) - 2 * m;
        const int Hh = juce::roundToInt (std::min (content.getHeight(), 0.156f * (float) height));
        const int R1 = std::min (U, Hh + U / 3), R2 = std::min (U - R1, Hh);
        expectPlaced ({
            { "banner's message strip", w.at (banner.getMessageLabel()),
              rect (0, 0, width, whole (0.156f * (float) height)) },
            { "banner's gear", w.at (banner.getSettingsButton()),
              rect (juce::roundToInt (content.getX()) + m + (U - R2) + 12, juce::roundToInt (content.getY()) + 12,
                    R2 - 24, Hh - 24) },
        });
    }
}

TEST_P (MainWindowLayout, BottomRowPanels)
{
    // AUX input: the signal symbol (260 x 260) in the upper golden share, the title in a
    // golden share of the rest, the device name below.
    {
        auto& panel = ui.getAuxInputUI();
        const auto o = w.layout.auxInput.getPosition().toFloat();
        const int W = panel.getWidth(), H = panel.getHeight();
        const int Hs = std::min (H, whole (major * (float) H));
        const int Ht = std::min (H - Hs, whole ((float) whole (minor * (float) H) * minor));
        expectPlaced ({
            { "AUX title", w.at (*panel.getChildComponent (0)), rect (0, Hs, W, Ht) + o },
            { "AUX device", w.at (*panel.getChildComponent (1)), rect (0, Hs + Ht, W, H - Hs - Ht) + o },
            { "AUX symbol", w.drawn (*panel.getChildComponent (2)), fitted ({ 260, 260 }, rect (0, 0, W, Hs)) + o },
        });
    }

    // Ducking: three curves (443 x 245) with 24 pixels either side over the title row, the
    // ripple in the top 1 / 2.618 of them, the dot's cell in the title row from a fifth of
    // the width, and three buttons in thirds of the row below, 6 in from the sides.
    {
        auto& panel = ui.getDuckingUI();
        const auto o = w.layout.ducking.getPosition().toFloat();
        const int W = panel.getWidth(), H = panel.getHeight();
        const int top = std::min (H, whole (major * (float) H));
        const int bottom = whole (minor * (float) H);
        const int titleH = std::min (H - top, whole ((float) bottom * minor));
        const int rowH = std::min (H - top - titleH, whole ((float) bottom * major));
        const auto curves = rect (24, 0, W - 48, top);
        const int fifth = whole (0.2f * (float) W);
        const int third = (W - 12) / 3;

        std::vector<Placed> placed {
            { "ducking title", w.at (*panel.getChildComponent (2)), rect (0, top, W, titleH) + o },
            { "ripple", w.at (panel.getRippleIndicator()),
              rect (24, 0, W - 48, std::min (top, whole ((float) top / 2.618f))) + o },
            { "reactor dot", w.at (panel.getReactorIndicator()),
              rect (fifth + 6, top + 6, std::min (W - fifth, whole (0.15f * (float) W)) - 12, titleH - 12) + o },
        };
        for (int i = 0; i < 3; ++i)
        {
            placed.push_back (
                { "curve " + juce::String (i), w.drawn (panel.getCurve (i)), fitted ({ 443, 245 }, curves) + o });
            placed.push_back ({ "ducking button " + juce::String (i), w.at (panel.getButton (i)),
                                rect (6 + i * third + 2, top + titleH + 2, third - 4, rowH - 4) + o });
        }
        expectPlaced (placed);
    }

    // Mix level and noise gate: the knob in the upper golden share, 12 in; the title and the
    // value box (32 in from the sides, then 6) in golden shares of the rest.
    for (auto [panel, place, name] : { std::tuple<ambrel::LevelKnobPanel*, juce::Rectangle<int>, const char*> {
                                           &ui.getMixLevelUI(), w.layout.mixLevel, "mix" },
                                       std::tuple<ambrel::LevelKnobPanel*, juce::Rectangle<int>, const char*> {
                                           &ui.getNoiseGateUI(), w.layout.noiseGate, "gate" } })
    {
        const auto o = place.getPosition().toFloat();
        const auto k = knobColumn (0, panel->getWidth(), panel->getHeight());
        expectPlaced ({
            { juce::String (name) + " knob", w.at (panel->getKnob()), k.knob + o },
            { juce::String (name) + " title", w.at (panel->getTitleLabel()), k.title + o },
            { juce::String (name) + " value", w.at (panel->getValueLabel()), k.value + o },
            { juce::String (name) + " value frame", w.at (panel->getValueFrame()), k.value + o },
        });
    }

    // Reverb: the knob column in the right half; on the left the room picture (256 x 256) in
    // the top 1.618 / 2.618 of the knob and title rows, the ring's box below it, the list of
    // programs in the value row.
    {
        auto& panel = ui.getReverbUI();
        const auto o = w.layout.reverb.getPosition().toFloat();
        const int W = panel.getWidth(), H = panel.getHeight(), half = W / 2;
        const auto k = knobColumn (half, W - half, H);
        const int s = k.knobH + k.titleH;
        const int pictureH = std::min (H, whole ((float) s * 1.618f / 2.618f));
        const int ringH = std::min (H - pictureH, whole ((float) s / 2.618f));
        const auto ringBox = rect (0, pictureH, half, ringH);
        const float share = 0.45f + 0.55f * (float) (panel.getKnob().getValue() / 100.0);
        expectPlaced ({
            { "reverb knob", w.at (panel.getKnob()), k.knob + o },
            { "reverb title", w.at (*panel.getChildComponent (1)), k.title + o },
            { "reverb value", w.at (panel.getValueLabel()), k.value + o },
            { "reverb value frame", w.at (*panel.getChildComponent (2)), k.value + o },
            { "room picture", w.drawn (panel.getSpacePicture()),
              fitted ({ 256, 256 }, rect (0, 0, half, pictureH)) + o },
            { "ring", panel.getRingArea() + o,
              Rect (share * ringBox.getWidth(), share * ringBox.getHeight()).withCentre (ringBox.getCentre()) + o },
            { "programs", w.at (panel.getSpaceTypeDropDown()),
              rect (38, pictureH + ringH + 6, half - 76, k.valueH - 12) + o },
        });
    }
}

TEST_P (MainWindowLayout, TopRowPanels)
{
    // Input: the frame; the title in the top 15 % of the content, the narrator in the bottom
    // 15 % (4 in), the microphone (123 x 231) in the middle 20 % in, the meter over the right
    // third of the middle, 6 in.
    {
        auto& panel = ui.getVoiceInputUI();
        const auto o = w.layout.voiceInput.getPosition().toFloat();
        const auto area = hudArea (panel.getWidth(), panel.getHeight());
        const auto c = area.content;
        const int strip = whole ((float) c.getHeight() * 0.15f);
        const int midH = c.getHeight() - 2 * strip;
        const auto middle = rect (c.getX(), c.getY() + strip, c.getWidth(), midH);
        const int d = whole ((float) midH * 0.2f);
        expectPlaced ({
            { "input frame", w.at (*panel.getChildComponent (1)), area.frame.toFloat() + o },
            { "input title", w.at (*panel.getChildComponent (2)), rect (c.getX(), c.getY(), c.getWidth(), strip) + o },
            { "microphone", w.drawn (*panel.getChildComponent (3)),
              fitted ({ 123, 231 }, middle.reduced ((float) d)) + o },
            { "narrator", w.at (panel.getNarratorLabel()),
              rect (c.getX() + 4, c.getBottom() - strip + 4, c.getWidth() - 8, strip - 8) + o },
            { "input meter", w.at (panel.getLevelMeter()),
              rect (c.getRight() - c.getWidth() / 3 + 6, c.getY() + strip + 6, c.getWidth() / 3 - 12, midH - 12) + o },
        });
    }

    // Output: the frame; in eighths of the content: the title over four, MUTE the rest (6 in
    // at the sides); the slider in the second and third (6 in), the meter from the fifth; the
    // value in the left half of the bottom strip, 4 in.
    {
        auto& panel = ui.getOutputUI();
        const auto o = w.layout.output.getPosition().toFloat();
        const auto area = hudArea (panel.getWidth(), panel.getHeight());
        const auto c = area.content;
        const int unit = c.getWidth() / 8, strip = whole ((float) c.getHeight() * 0.15f);
        const int midY = c.getY() + strip, midH = c.getHeight() - 2 * strip;
        const auto value = rect (c.getX() + 4, c.getBottom() - strip + 4, (c.getWidth() - 8) / 2, strip - 8);
        expectPlaced ({
            { "output frame", w.at (*panel.getChildComponent (1)), area.frame.toFloat() + o },
            { "output title", w.at (*panel.getChildComponent (2)), rect (c.getX(), c.getY(), 4 * unit, strip) + o },
            { "MUTE", w.at (panel.getMuteButton()),
              rect (c.getX() + 4 * unit + 6, c.getY(), c.getWidth() - 4 * unit - 12, strip) + o },
            { "output slider", w.at (panel.getSlider()),
              rect (c.getX() + unit + 6, midY + 6, 2 * unit - 12, midH - 12) + o },
            { "output meter", w.at (panel.getLevelMeter()),
              rect (c.getX() + 4 * unit + 6, midY + 6, c.getWidth() - 4 * unit - 12, midH - 12) + o },
            { "output value", w.at (panel.getValueLabel()), value + o },
            { "output value frame", w.at (*panel.getChildComponent (3)), value + o },
        });
    }

    // Voice model: the frame; the title over 67 % of the top 15 %, BYPASS the rest (6 in at
    // the sides); two slots share the rest, each 6 in and 12 more above and below, in ninths:
    // the check mark (66 x 66) in the first, the picture in up to two more (4 then 2 in), the
    // drop-down in the other six, 30 % of the frame's height clear above and below, 6 in.
    {
        auto& panel = ui.getVoiceModelUI();
        const auto o = w.layout.voiceModel.getPosition().toFloat();
        const auto area = hudArea (panel.getWidth(), panel.getHeight());
        const auto c = area.content;
        const int titleH = whole ((float) c.getHeight() * 0.15f);
        const int titleW = whole ((float) c.getWidth() * 0.67f);
        const int rest = c.getHeight() - titleH;

        std::vector<Placed> placed {
            { "model frame", w.at (*panel.getChildComponent (0)), area.frame.toFloat() + o },
            { "model title", w.at (*panel.getChildComponent (1)), rect (c.getX(), c.getY(), titleW, titleH) + o },
            { "BYPASS", w.at (panel.getBypassButton()),
              rect (c.getX() + titleW + 6, c.getY(), c.getWidth() - titleW - 12, titleH) + o },
        };

        for (int i = 0; i < 2; ++i)
        {
            auto& slot = panel.getSlot (i);
            const auto name = juce::String (i == 0 ? "slot A " : "slot B ");
            const int top = c.getY() + titleH + (i == 0 ? 0 : rest / 2);
            const int h = i == 0 ? rest / 2 : rest - rest / 2;
            const auto F = juce::Rectangle<int> (c.getX() + 6, top + 6 + 12, c.getWidth() - 12, h - 12 - 24);
            const int u = F.getWidth() / 9;
            const auto images = F.withWidth (3 * u).reduced (4);
            const int margin = whole ((float) F.getHeight() * 0.3f);
            const auto picture = slot.picture.getDrawableBounds();

            placed.push_back ({ name + "frame", w.at (slot.frame), F.toFloat() + o });
            placed.push_back ({ name + "button", w.at (slot.button), F.toFloat() + o });
            placed.push_back ({ name + "check mark", w.drawn (slot.check),
                                fitted ({ 66, 66 }, images.withWidth (u).reduced (2).toFloat()) + o });
            placed.push_back ({ name + "picture", w.drawn (slot.picture),
                                fitted (picture, images.withTrimmedLeft (u)
                                                     .withWidth (std::min (images.getWidth() - u, 2 * u))
                                                     .reduced (2)
                                                     .toFloat())
                                    + o });
            placed.push_back (
                { name + "drop-down", w.at (slot.dropDown),
                  rect (F.getX() + 3 * u + 6, F.getY() + margin + 6, 6 * u - 12, F.getHeight() - 2 * margin - 12)
                      + o });
        }
        expectPlaced (placed);
    }
}

TEST_P (MainWindowLayout, SignalFlowStripRunsBetweenThePanels)
{
    auto& strip = w.ui.getSignalFlowUI();
    const auto o = w.layout.content.getPosition().toFloat();

    // In the content rectangle's proportions: the frames from 0.41680825 of the height, as
    // high as half the top row plus 0.618 of the bottom row, across the inner width less a
    // sixth at the right and a golden share of a third at the left; the shared part two sixths
    // wide near their right end, the annotation line a sixth wide from half the top row down.
    const float W = (float) strip.getWidth(), H = (float) strip.getHeight();
    const float m = 0.0139f * W, Wu = W - 2.0f * m;
    const float top = 0.5216165f * H, g = 0.28238344f * H * 0.618f, h = g + top / 2.0f;
    const float y = 0.41680825f * H, u = Wu / 6.0f, left = (2.0f * Wu / 6.0f) * minor * 0.5f;
    const Rect frames (m + left, y, Wu - left - u, h);
    const float sharedX = frames.getRight() - 2.5f * u - 5.0f;

    std::vector<Placed> placed;
    for (int i = 0; i < 4; ++i)
    {
        auto& frame = strip.getFrame (i);
        placed.push_back (
            { "frame " + juce::String (i + 1), w.drawn (frame), fitted (frame.getDrawableBounds(), frames) + o });
    }
    placed.push_back (
        { "shared part", w.drawn (strip.getSharedImage()), fitted ({ 925, 790 }, Rect (sharedX, y, 2.0f * u, h)) + o });
    placed.push_back ({ "annotation line", w.drawn (strip.getAnnotationLine()),
                        fitted ({ 461, 317 }, Rect (sharedX + u, y + top / 2.0f, u, g)) + o });
    expectPlaced (placed);
}
