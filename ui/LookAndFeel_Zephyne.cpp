/*
 * Skins the framework's stock widgets with embedded images and the palette's colours. A component
 * opts in through markers in its component ID ("ZPHStyle", "Transparent", "HideLabel"); everything
 * else falls back to the LookAndFeel_V4 drawing. Knobs are drawn as a rotated pointer image, a
 * cyan value arc and two overlay images. Linear sliders are stroked tracks with an image thumb.
 * Nine-slice frames come from a cache of images scaled to the component's UI scale. The
 * constructor loads every image once and sets the UI typeface, plus a bold face kept for bold
 * fonts of the default sans-serif name.
 */
#include "ui/LookAndFeel_Zephyne.h"

#include "ui/SkinPalette.h"

#include "services/AppEnvironment.h"

#include "BinaryData.h"

namespace ambrel
{

namespace
{
// A substring match, so one ID can carry several markers.
bool hasMarker (const juce::Component& c, const char* marker) { return c.getComponentID().contains (marker); }

juce::Image skinImage (const char* data, int size) { return juce::ImageCache::getFromMemory (data, size); }

// Heights are clamped to a small positive minimum, so a zero-height widget still gets a usable
// font.
juce::Font plainFont (float height) { return juce::Font (juce::jlimit (0.1f, 10000.0f, height), juce::Font::plain); }

// Starting at -140 degrees and sweeping 280 ends at +140, symmetric about straight up.
constexpr double knobSweep = 4.8869224;  // 280 degrees
constexpr double knobStart = -2.4434612; // -140 degrees
constexpr float downAlpha = 0.75f;
}

LookAndFeel_Zephyne::LookAndFeel_Zephyne()
{
    // Without an environment the framework's default typefaces stay, and boldTypeface stays null,
    // so getTypefaceForFont never substitutes.
    if (auto* environment = AppEnvironment::getInstance())
    {
        // Bold first: replacing the default typeface clears the framework's typeface cache,
        // which may hold bold faces resolved before.
        boldTypeface = environment->createBoldUITypeface();
        setDefaultSansSerifTypeface (environment->createUITypeface().getTypefacePtr());
    }

    knobGuide.setImage (skinImage (BinaryData::knob_guide_png, BinaryData::knob_guide_pngSize));
    knobGuide.setOverlayColour (skin::inactiveGrey);
    knobWheel.setImage (skinImage (BinaryData::knob_wheel_png, BinaryData::knob_wheel_pngSize));
    knobWheel.setOverlayColour (skin::white);
    knobPointer.setImage (skinImage (BinaryData::knob_wheel_current_point_base_center_png,
                                     BinaryData::knob_wheel_current_point_base_center_pngSize));
    knobPointer.setOverlayColour (skin::white);

    // Indexed by mouse state in drawLinearSlider: 0 idle, 1 hovered, 2 pressed.
    sliderThumbImages = { skinImage (BinaryData::slider_thumb_default_png, BinaryData::slider_thumb_default_pngSize),
                          skinImage (BinaryData::slider_thumb_hover_png, BinaryData::slider_thumb_hover_pngSize),
                          skinImage (BinaryData::slider_thumb_pressed_png, BinaryData::slider_thumb_pressed_pngSize) };

    // Indexed by toggle state in drawButtonBackground: 0 off, 1 on.
    buttonImages = { skinImage (BinaryData::button_small_default_slice9_l20_t20_r24_b24_png,
                                BinaryData::button_small_default_slice9_l20_t20_r24_b24_pngSize),
                     skinImage (BinaryData::button_small_selected_slice9_l20_t20_r24_b24_png,
                                BinaryData::button_small_selected_slice9_l20_t20_r24_b24_pngSize) };
    // Combo boxes reuse the unselected button frame, drawn with comboInsets.
    comboBackground = buttonImages[0];
    comboArrow = skinImage (BinaryData::symbol_open_combo_box_png, BinaryData::symbol_open_combo_box_pngSize);
    // Indexed by tick state in drawTickBox: 0 unticked, 1 ticked.
    checkmarkImages = { skinImage (BinaryData::checkmark_uncheck_png, BinaryData::checkmark_uncheck_pngSize),
                        skinImage (BinaryData::checkmark_check_png, BinaryData::checkmark_check_pngSize) };
}

LookAndFeel_Zephyne::~LookAndFeel_Zephyne() = default;

juce::Typeface::Ptr LookAndFeel_Zephyne::getTypefaceForFont (const juce::Font& font)
{
    // Only bold fonts with the default sans-serif name get the bold face; every other font
    // resolves as the stock look resolves it.
    if (font.isBold() && boldTypeface != nullptr && font.getTypefaceName() == juce::Font::getDefaultSansSerifFontName())
        return boldTypeface;

    return LookAndFeel_V4::getTypefaceForFont (font);
}

float LookAndFeel_Zephyne::knobAngle (double value, double minimum, double maximum)
{
    // At 50 on a 0 to 100 range the angle is 0 radians, pointing up; 0 gives -140 degrees and 100
    // gives +140.
    return (float) ((value - minimum) / (juce::jmax (minimum, maximum) - minimum) * knobSweep + knobStart);
}

void LookAndFeel_Zephyne::drawSkinnedFrame (juce::Graphics& g, const juce::Component& c, const juce::Image& source,
                                            Slice9::Insets insets, juce::Colour colour, int width, int height)
{
    // The cache returns a copy scaled for the component's UI scale, together with insets scaled to
    // match, so the nine slices are cut at the scaled image's sizes.
    const auto scaled = scaledImages.get (source, insets, getUIScaleFactor (c));
    g.setColour (colour);
    composeNineSlice (g, scaled.image, scaled.insets, width, height);
}

//==============================================================================
void LookAndFeel_Zephyne::drawButtonBackground (juce::Graphics& g, juce::Button& button,
                                                const juce::Colour& backgroundColour,
                                                bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (hasMarker (button, "ZPHStyle"))
    {
        // Toggled buttons take the selected frame and the others the default one; both are tinted
        // with the button colour.
        const auto& source = buttonImages[button.getToggleState() ? 1 : 0];
        auto colour = button.findColour (juce::TextButton::buttonColourId);
        // While pressed, the colour's alpha is multiplied by 0.75, which dims the frame.
        if (button.isDown())
            colour = skin::withAlphaTimes (colour, downAlpha);

        drawSkinnedFrame (g, button, source, buttonInsets, colour, button.getWidth(), button.getHeight());
        return;
    }

    // Transparent buttons get no background at all; their text is still drawn by drawButtonText.
    if (hasMarker (button, "Transparent"))
        return;

    LookAndFeel_V4::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted,
                                          shouldDrawButtonAsDown);
}

juce::Font LookAndFeel_Zephyne::getTextButtonFont (juce::TextButton&, int buttonHeight)
{
    // At least 16 points, and 0.4 of the height in taller buttons: 20 for a 50-pixel button.
    return plainFont (juce::jmax (16.0f, 0.4f * (float) buttonHeight));
}

void LookAndFeel_Zephyne::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    const auto font = getTextButtonFont (button, button.getHeight());
    g.setFont (font);

    // Unlike the stock drawing, a disabled button's text is not dimmed: its panel dims it.
    auto colour = button.findColour (button.getToggleState() ? juce::TextButton::textColourOnId
                                                             : juce::TextButton::textColourOffId);
    if (button.isDown())
        colour = skin::withAlphaTimes (colour, downAlpha);
    g.setColour (colour);

    // A button 120 by 40 with a 16-point font gets a yIndent of 4, cornerSize 20 and fontHeight
    // 10, so both indents are min(10, 12) = 10 and the text is 100 wide.
    const int yIndent = juce::jmin (4, button.proportionOfHeight (0.3f));
    const int cornerSize = juce::jmin (button.getHeight(), button.getWidth()) / 2;
    const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
    const int leftIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontHeight, 2 + cornerSize / (button.isConnectedOnRight() ? 4 : 2));
    const int textWidth = button.getWidth() - leftIndent - rightIndent;

    // A button too narrow for any text draws none. The text is fitted to at most 2 lines.
    if (textWidth > 0)
        g.drawFittedText (button.getButtonText(), leftIndent, yIndent, textWidth, button.getHeight() - yIndent * 2,
                          juce::Justification::centred, 2);
}

void LookAndFeel_Zephyne::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                            bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    if (! hasMarker (button, "ZPHStyle"))
    {
        LookAndFeel_V4::drawToggleButton (g, button, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
        return;
    }

    // A square tick box 0.6 of the button's width, centred vertically, with its left edge 8 scaled
    // pixels in.
    const float tick = 0.6f * (float) button.getWidth();
    drawTickBox (g, button, 8.0f * getSkinDetailScale (button), ((float) button.getHeight() - tick) / 2.0f, tick, tick,
                 button.getToggleState(), button.isEnabled(), shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);
}

void LookAndFeel_Zephyne::drawTickBox (juce::Graphics& g, juce::Component& component, float x, float y, float w,
                                       float h, bool ticked, bool isEnabled, bool shouldDrawButtonAsHighlighted,
                                       bool shouldDrawButtonAsDown)
{
    if (! hasMarker (component, "ZPHStyle"))
    {
        LookAndFeel_V4::drawTickBox (g, component, x, y, w, h, ticked, isEnabled, shouldDrawButtonAsHighlighted,
                                     shouldDrawButtonAsDown);
        return;
    }

    // The final true in the next call paints the image's alpha channel in this one colour, in
    // every state, enabled or not.
    g.setColour (component.findColour (juce::ToggleButton::tickDisabledColourId));
    g.drawImageWithin (checkmarkImages[ticked ? 1 : 0], (int) x, (int) y, (int) w, (int) h,
                       juce::RectanglePlacement::centred, true);
}

//==============================================================================
namespace
{
// The column left of the text that an alert window keeps for its icon, and where the title's
// first line starts.
constexpr int alertIconColumn = 80;
constexpr int alertTextTop = 30;
constexpr int alertIconSide = 56;
constexpr int alertIconTop = 24;
constexpr int alertBorder = 2;
}

juce::Rectangle<int> LookAndFeel_Zephyne::getAlertIconArea (juce::Rectangle<int> alertBounds)
{
    // Clamped to 0, so in a window too short for the icon the icon shrinks instead of crossing the
    // bottom border.
    const int top = alertBounds.getY() + alertIconTop;
    const int side = juce::jlimit (0, alertIconSide, alertBounds.getBottom() - alertBorder - top);
    // An alert at 0,0 that is 300 by 200 gets its icon at 12,24, 56 pixels square, centred in the
    // 80-pixel column.
    return { alertBounds.getX() + (alertIconColumn - alertIconSide) / 2, top, side, side };
}

void LookAndFeel_Zephyne::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                        const juce::Rectangle<int>& textArea, juce::TextLayout& textLayout)
{
    juce::ignoreUnused (textArea);
    constexpr float cornerSize = 4.0f;

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // The outline covers the full bounds. The fill goes one pixel in and is clipped there, so it
    // cannot cover the outline's outer edge.
    g.drawRoundedRectangle (alert.getLocalBounds().toFloat(), cornerSize, 2.0f);

    const auto bounds = alert.getLocalBounds().reduced (1);
    g.reduceClipRegion (bounds);
    g.setColour (alert.findColour (juce::AlertWindow::backgroundColourId));
    g.fillRoundedRectangle (bounds.toFloat(), cornerSize);

    int iconSpaceUsed = 0;
    const auto type = alert.getAlertType();

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        // The stock shapes and colours: a triangle with "!" for a warning, a circle with "i" or "?".
        const auto area = getAlertIconArea (alert.getLocalBounds()).toFloat();
        juce::Path icon;
        juce::juce_wchar character;
        juce::Colour colour;

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            character = '!';
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(),
                              area.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
            colour = juce::Colour (0x66ff2a00);
        }
        else
        {
            character = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (area);
            colour = juce::Colour (0xff00b0b9).withAlpha (0.4f);
        }

        juce::GlyphArrangement glyphs;
        // The glyph is laid out at 0.9 of the icon's height and centred in the same area as the
        // shape.
        glyphs.addFittedText ({ area.getHeight() * 0.9f, juce::Font::bold }, juce::String::charToString (character),
                              area.getX(), area.getY(), area.getWidth(), area.getHeight(), juce::Justification::centred,
                              false);
        glyphs.createPath (icon);
        // With even-odd filling, where the glyph's outline overlaps the shape it cancels out, so
        // the letter is cut out of the icon.
        icon.setUsingNonZeroWinding (false);
        g.setColour (colour);
        g.fillPath (icon);

        // When an icon is drawn, the text moves 80 pixels to the right.
        iconSpaceUsed = alertIconColumn;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The caller's textArea is not used. The text starts at the fixed top and leaves the button
    // row plus 20 pixels free at the bottom.
    const juce::Rectangle<int> textBounds (bounds.getX() + iconSpaceUsed, alertTextTop, bounds.getWidth(),
                                           bounds.getHeight() - getAlertWindowButtonHeight() - 20);
    textLayout.draw (g, textBounds.toFloat());
}

//==============================================================================
void LookAndFeel_Zephyne::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The fill is framed by a one-pixel near-black border.
    g.fillAll (skin::popupBackground);
    g.setColour (skin::nearBlack);
    g.drawRect (0, 0, width, height, 1);
}

void LookAndFeel_Zephyne::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                             bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                             const juce::String& text, const juce::String& shortcutKeyText,
                                             const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Separators, and every item that is not both highlighted and active, are drawn exactly as
    // stock.
    if (isSeparator || ! (isHighlighted && isActive))
    {
        LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                           shortcutKeyText, icon, textColour);
        return;
    }

    // The highlight in the skin's colours, whatever the scheme says; the rest as the stock item
    // draws an active one in white.
    g.setColour (skin::accentBlue);
    g.fillRect (area.reduced (1));
    // The item is passed as not highlighted, so the stock drawing adds no highlight over the
    // accent fill; its text and icon come out white.
    LookAndFeel_V4::drawPopupMenuItem (g, area, false, true, false, isTicked, hasSubMenu, text, shortcutKeyText, icon,
                                       &skin::white);
}

//==============================================================================
void LookAndFeel_Zephyne::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX,
                                        int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    if (! hasMarker (box, "ZPHStyle"))
    {
        LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }

    auto colour = box.findColour (juce::ComboBox::buttonColourId);
    if (isButtonDown)
        colour = skin::withAlphaTimes (colour, downAlpha);
    // The frame is dimmed while pressed, the same way button frames are.
    drawSkinnedFrame (g, box, comboBackground, comboInsets, colour, width, height);

    // The arrow's zone: 20 pixels wide, 40 from the right edge, at the reference window's size.
    const float scale = getSkinDetailScale (box);
    g.setColour (box.findColour (juce::ComboBox::arrowColourId));
    // At scale 1, in a box 200 wide, the arrow's zone starts at x 160, is 20 wide and full height,
    // with the image centred in it.
    g.drawImageWithin (comboArrow, width - juce::roundToInt (40.0f * scale), 0, juce::roundToInt (20.0f * scale),
                       height, juce::RectanglePlacement::centred, true);
}

juce::Font LookAndFeel_Zephyne::getComboBoxFont (juce::ComboBox& box)
{
    // A near-zero font hides the box's text while the box still opens its menu.
    if (hasMarker (box, "HideLabel"))
        return plainFont (0.1f);

    // Styled boxes use at least 16 points, and half the height when taller. Other boxes use at
    // most 16, shrinking in boxes under about 19 pixels.
    if (hasMarker (box, "ZPHStyle"))
        return plainFont (juce::jmax (16.0f, 0.5f * (float) box.getHeight()));

    return plainFont (juce::jmin (16.0f, 0.85f * (float) box.getHeight()));
}

//==============================================================================
int LookAndFeel_Zephyne::getSliderThumbRadius (juce::Slider& slider)
{
    // Despite the name, this is the slider's full thickness, so the thumb is as large as the
    // slider is thick.
    return slider.isHorizontal() ? slider.getHeight() : slider.getWidth();
}

juce::Slider::SliderLayout LookAndFeel_Zephyne::getSliderLayout (juce::Slider& slider)
{
    // The stock layout, but the thumb overhangs the track by half its size, not all of it.
    const auto textBoxPos = slider.getTextBoxPosition();
    const bool sideways = textBoxPos == juce::Slider::TextBoxLeft || textBoxPos == juce::Slider::TextBoxRight;
    const int minXSpace = sideways ? 30 : 0;
    const int minYSpace = sideways ? 0 : 15;

    const auto local = slider.getLocalBounds();
    // Text boxes are capped so that at least 30 pixels beside them, or 15 above or below them,
    // stay for the track.
    const int textBoxWidth = juce::jmax (0, juce::jmin (slider.getTextBoxWidth(), local.getWidth() - minXSpace));
    const int textBoxHeight = juce::jmax (0, juce::jmin (slider.getTextBoxHeight(), local.getHeight() - minYSpace));

    juce::Slider::SliderLayout layout;

    if (textBoxPos != juce::Slider::NoTextBox)
    {
        if (slider.isBar())
        {
            // A bar slider puts its text over the whole slider.
            layout.textBoxBounds = local;
        }
        else
        {
            layout.textBoxBounds.setSize (textBoxWidth, textBoxHeight);

            if (textBoxPos == juce::Slider::TextBoxLeft)
                layout.textBoxBounds.setX (0);
            else if (textBoxPos == juce::Slider::TextBoxRight)
                layout.textBoxBounds.setX (local.getWidth() - textBoxWidth);
            else
                layout.textBoxBounds.setX ((local.getWidth() - textBoxWidth) / 2);

            if (textBoxPos == juce::Slider::TextBoxAbove)
                layout.textBoxBounds.setY (0);
            else if (textBoxPos == juce::Slider::TextBoxBelow)
                layout.textBoxBounds.setY (local.getHeight() - textBoxHeight);
            else
                layout.textBoxBounds.setY ((local.getHeight() - textBoxHeight) / 2);
        }
    }

    layout.sliderBounds = local;

    if (slider.isBar())
    {
        // Bars lose only one pixel all round and no thumb indent; the stock bar drawing handles
        // them.
        layout.sliderBounds.reduce (1, 1);
        return layout;
    }

    if (textBoxPos == juce::Slider::TextBoxLeft)
        layout.sliderBounds.removeFromLeft (textBoxWidth);
    else if (textBoxPos == juce::Slider::TextBoxRight)
        layout.sliderBounds.removeFromRight (textBoxWidth);
    else if (textBoxPos == juce::Slider::TextBoxAbove)
        layout.sliderBounds.removeFromTop (textBoxHeight);
    else if (textBoxPos == juce::Slider::TextBoxBelow)
        layout.sliderBounds.removeFromBottom (textBoxHeight);

    // Half the thumb size comes off each end, so the thumb's centre reaches the track's ends and
    // the thumb overhangs by half of itself. A horizontal slider 200 by 20 with no text box gets a
    // track from x 10 that is 180 wide.
    const int indent = getSliderThumbRadius (slider) / 2;
    auto& b = layout.sliderBounds;

    if (slider.isHorizontal())
        b = { b.getX() + indent, b.getY(), juce::jmax (0, b.getWidth() - 2 * indent), b.getHeight() };
    else if (slider.isVertical())
        b = { b.getX(), b.getY() + indent, b.getWidth(), juce::jmax (0, b.getHeight() - 2 * indent) };

    return layout;
}

void LookAndFeel_Zephyne::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                            float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                            juce::Slider& slider)
{
    if (slider.isBar())
    {
        LookAndFeel_V4::drawLinearSlider (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
        return;
    }

    using Style = juce::Slider::SliderStyle;
    const bool isTwoVal = style == Style::TwoValueVertical || style == Style::TwoValueHorizontal;
    const bool isThreeVal = style == Style::ThreeValueVertical || style == Style::ThreeValueHorizontal;
    const bool horizontal = slider.isHorizontal();

    // The track is at most 12 scaled pixels thick, and a quarter of the slider's thickness in
    // thinner sliders.
    const float trackWidth = juce::jmin (12.0f * getSkinDetailScale (slider),
                                         horizontal ? (float) height * 0.25f : (float) width * 0.25f);

    // Vertical tracks run from bottom to top, so the value fill grows upward.
    const juce::Point<float> startPoint (horizontal ? (float) x : (float) x + (float) width * 0.5f,
                                         horizontal ? (float) y + (float) height * 0.5f : (float) (height + y));
    const juce::Point<float> endPoint (horizontal ? (float) (width + x) : startPoint.x,
                                       horizontal ? startPoint.y : (float) y);

    const juce::PathStrokeType stroke (trackWidth, juce::PathStrokeType::curved, juce::PathStrokeType::butt);

    juce::Path backgroundTrack;
    backgroundTrack.startNewSubPath (startPoint);
    backgroundTrack.lineTo (endPoint);
    g.setColour (skin::inactiveGrey);
    g.strokePath (backgroundTrack, stroke);

    juce::Point<float> minPoint, maxPoint, thumbPoint;

    // Two- and three-value sliders fill between their minimum and maximum positions; three-value
    // ones fill only up to the middle thumb.
    if (isTwoVal || isThreeVal)
    {
        minPoint = { horizontal ? minSliderPos : (float) width * 0.5f,
                     horizontal ? (float) height * 0.5f : minSliderPos };
        if (isThreeVal)
            thumbPoint = { horizontal ? sliderPos : (float) width * 0.5f,
                           horizontal ? (float) height * 0.5f : sliderPos };
        maxPoint = { horizontal ? maxSliderPos : (float) width * 0.5f,
                     horizontal ? (float) height * 0.5f : maxSliderPos };
    }
    else
    {
        minPoint = startPoint;
        maxPoint = { horizontal ? sliderPos : (float) x + (float) width * 0.5f,
                     horizontal ? (float) y + (float) height * 0.5f : sliderPos };
    }

    juce::Path valueTrack;
    valueTrack.startNewSubPath (minPoint);
    valueTrack.lineTo (isThreeVal ? thumbPoint : maxPoint);
    g.setColour (skin::valueTrack);
    g.strokePath (valueTrack, stroke);

    if (! isTwoVal)
    {
        // The thumb image follows the mouse state. Two-value sliders draw no thumb, only their two
        // pointers.
        int state = 0;
        if (slider.isMouseOverOrDragging())
            state = slider.isMouseButtonDown() ? 2 : 1;

        const auto thumbSize = (float) getSliderThumbRadius (slider);
        // One member drawable serves every slider; it is given the state's image before each draw.
        sliderThumb.setImage (sliderThumbImages[(size_t) state]);
        sliderThumb.drawWithin (
            g, juce::Rectangle<float> (thumbSize, thumbSize).withCentre (isThreeVal ? thumbPoint : maxPoint),
            juce::RectanglePlacement::centred, 1.0f);
    }

    if (isTwoVal || isThreeVal)
    {
        const float sr = juce::jmin (trackWidth, (horizontal ? (float) height : (float) width) * 0.4f);
        const auto pointerColour = slider.findColour (juce::Slider::thumbColourId);

        if (horizontal)
        {
            // The min and max pointers sit either side of the track. The jmax and jmin calls keep
            // each one inside the slider's area.
            drawPointer (g, minSliderPos - sr, juce::jmax (0.0f, (float) y + (float) height * 0.5f - trackWidth * 2.0f),
                         trackWidth * 2.0f, pointerColour, 2);
            drawPointer (g, maxSliderPos - trackWidth,
                         juce::jmin ((float) (y + height) - trackWidth * 2.0f, (float) y + (float) height * 0.5f),
                         trackWidth * 2.0f, pointerColour, 4);
        }
        else
        {
            drawPointer (g, juce::jmax (0.0f, (float) x + (float) width * 0.5f - trackWidth * 2.0f),
                         minSliderPos - trackWidth, trackWidth * 2.0f, pointerColour, 1);
            drawPointer (g, juce::jmin ((float) (x + width) - trackWidth * 2.0f, (float) x + (float) width * 0.5f),
                         maxSliderPos - sr, trackWidth * 2.0f, pointerColour, 3);
        }
    }
}

void LookAndFeel_Zephyne::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float,
                                            juce::Slider& slider)
{
    // The pointer turns cyan only while a press is held on an enabled knob.
    const bool pressed = slider.isMouseButtonDown() && slider.isEnabled();
    knobPointer.setOverlayColour (pressed ? skin::activeCyan : skin::white);

    const float angle = knobAngle (slider.getValue(), slider.getMinimum(), slider.getMaximum());
    const auto area = juce::Rectangle<int> (x, y, width, height).toFloat();

    const auto& pointerImage = knobPointer.getImage();
    // The rotation is about the pointer image's own centre and is applied before the image is
    // fitted into the knob's area.
    knobPointer.setTransform (juce::AffineTransform::rotation (angle, (float) (pointerImage.getWidth() / 2),
                                                               (float) (pointerImage.getHeight() / 2)));
    knobPointer.drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);

    const float radius = 0.45f * (float) height;
    if (radius > 0.0f)
    {
        juce::Path arc;
        arc.addCentredArc ((float) x + (float) width / 2.0f, (float) y + (float) height / 2.0f, radius, radius, 0.0f,
                           (float) knobStart, angle, true);
        g.setColour (skin::activeCyan);
        g.strokePath (arc, juce::PathStrokeType (0.06f * (float) height, juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::butt));
    }

    // The guide and the wheel are drawn last, over the pointer and the arc.
    knobGuide.drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
    knobWheel.drawWithin (g, area, juce::RectanglePlacement::centred, 1.0f);
}

} // namespace ambrel
