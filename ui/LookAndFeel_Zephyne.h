#pragma once

#include "ui/ScaledSlice9Cache.h"
#include "ui/Slice9.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace ambrel
{

// The application's one look-and-feel: the framework's dark scheme with the UI typeface as the
// default sans-serif, skin colours for knobs, sliders, popup menus and button text, and skin
// images for buttons, combo boxes and tick boxes whose component ID carries "ZPHStyle"
// ("Transparent" buttons draw no background; "HideLabel" combo boxes hide their own text).
class LookAndFeel_Zephyne : public juce::LookAndFeel_V4
{
public:
    LookAndFeel_Zephyne();
    ~LookAndFeel_Zephyne() override;

    // Bold text of the default sans-serif takes the UI typeface's bold face, where its family
    // has one; everything else resolves as the framework's look-and-feel does.
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    // Buttons
    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool shouldDrawButtonAsHighlighted,
                         bool shouldDrawButtonAsDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                           bool shouldDrawButtonAsDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked,
                      bool isEnabled, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    // Popup menus
    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;

    // Combo boxes
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    // Sliders
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                           float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Alert windows: the stock box, with its icon inside the box in the column the window keeps
    // free for it, rather than partly above the box's top edge.
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    // Where the icon goes in an alert box with those bounds.
    static juce::Rectangle<int> getAlertIconArea (juce::Rectangle<int> alertBounds);

    // The knob's pointer angle in radians for a value: -140 degrees at the minimum, +140 at the
    // maximum, 0 pointing up, positive clockwise.
    static float knobAngle (double value, double minimum, double maximum);

    // Scaled button and combo images are kept per scale; painting only composes them.
    ScaledSlice9Cache& getScaledImageCache() noexcept { return scaledImages; }

private:
    juce::Typeface::Ptr boldTypeface;
    juce::DrawableImage knobGuide;
    juce::DrawableImage knobWheel;
    juce::DrawableImage knobPointer;
    std::array<juce::Image, 3> sliderThumbImages; // default, hover, pressed
    juce::DrawableImage sliderThumb;
    std::array<juce::Image, 2> buttonImages; // default, selected
    Slice9::Insets buttonInsets { 20, 20, 24, 24 };
    juce::Image comboBackground;
    Slice9::Insets comboInsets { 20, 20, 24, 24 };
    juce::Image comboArrow;
    std::array<juce::Image, 2> checkmarkImages; // unchecked, checked

    ScaledSlice9Cache scaledImages;

    void drawSkinnedFrame (juce::Graphics&, const juce::Component&, const juce::Image& source, Slice9::Insets insets,
                           juce::Colour colour, int width, int height);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeel_Zephyne)
};

} // namespace ambrel
