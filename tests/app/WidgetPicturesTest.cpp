// Renders every skinned widget as it appears in the default 1344 x 840 window, in English and
// Japanese, to build/screenshots/widget-<name>-<language>.png for people to look at.

#include "ui/AuxInputUI.h"
#include "ui/BackGroundUI.h"
#include "ui/CautionUI.h"
#include "ui/FooterUI.h"
#include "ui/HeaderUI.h"
#include "ui/LevelMeter.h"
#include "ui/Slice9.h"
#include "ui/VoiceModelComponent.h"

#include "audio/ZephyneAudioService.h"

#include "tests/support/MainUILayout.h"
#include "tests/support/ScopedHome.h"
#include "tests/support/StandInUIHost.h"
#include "tests/support/WidgetPictures.h"

#include "BinaryData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace
{
using testsupport::StandInUIHost;
using Owned = std::vector<std::unique_ptr<juce::Component>>;

// Computed once from the default window size. Its whole, header, footer and auxInput rectangles
// size each picture to match the real window.
const auto window = testsupport::mainUILayout (testsupport::defaultWindowWidth, testsupport::defaultWindowHeight);

// Builds a C from the forwarded arguments, keeps it alive in owned, and shows it in the host at
// the given bounds. The cast matches because the last element was just made as a C.
template <typename C, typename... Args>
C& place (StandInUIHost& host, Owned& owned, juce::Rectangle<int> bounds, Args&&... args)
{
    owned.push_back (std::make_unique<C> (std::forward<Args> (args)...));
    auto& c = static_cast<C&> (*owned.back());
    host.addAndMakeVisible (c);
    c.setBounds (bounds);
    return c;
}

// Treats the UI language as Japanese whenever this key does not translate to OFF.
bool japanese() { return TRANS ("MainUI_DuckingOff") != "OFF"; }

// A popup menu's look without opening a window: background and four kinds of item.
struct PopupMenuSample : juce::Component
{
    // Draws the menu background, then four rows each a quarter of the height. The boolean
    // arguments are isSeparator, isActive, isHighlighted, isTicked and hasSubMenu, in that order.
    void paint (juce::Graphics& g) override
    {
        auto& lnf = getLookAndFeel();
        lnf.drawPopupMenuBackground (g, getWidth(), getHeight());
        // For the 140-pixel-high sample this gives 35-pixel rows.
        const int h = getHeight() / 4;
        const bool ja = japanese();
        // First row: highlighted, with a name that depends on the language.
        lnf.drawPopupMenuItem (
            g, { 0, 0, getWidth(), h }, false, true, true, false, false,
            ja ? juce::CharPointer_UTF8 ("\xe3\x82\xa2\xe3\x82\xa6\xe3\x83\xac\xe3\x83\xaa\xe3\x82\xa2")
               : juce::CharPointer_UTF8 ("Aurelia"),
            {}, nullptr, nullptr);
        // Second row: ticked.
        lnf.drawPopupMenuItem (g, { 0, h, getWidth(), h }, false, true, false, true, false, "Borin", {}, nullptr,
                               nullptr);
        // Third row: a separator, with no text.
        lnf.drawPopupMenuItem (g, { 0, 2 * h, getWidth(), h }, true, true, false, false, false, {}, {}, nullptr,
                               nullptr);
        // Fourth row: has a submenu, labelled with a translated text.
        lnf.drawPopupMenuItem (g, { 0, 3 * h, getWidth(), h }, false, true, false, false, true, TRANS ("MainUI_Space"),
                               {}, nullptr, nullptr);
    }
};

// Buttons, boxes, sliders, knobs and a popup menu drawn by the skin, at about the sizes the
// panels give them in the default window.
void lookAndFeelBoard (StandInUIHost& host, Owned& owned)
{
    // Every widget below is placed inside these 640 x 420 pixels.
    host.setSize (640, 420);

    // The three knobs sit at 0, 35 and 100 to show an empty, a partly turned and a full knob.
    for (int i = 0; i < 3; ++i)
    {
        auto& knob = place<juce::Slider> (host, owned, { 10 + 120 * i, 10, 110, 110 },
                                          juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
        knob.setRange (0, 100);
        knob.setValue (i == 0 ? 0 : (i == 1 ? 35 : 100), juce::dontSendNotification);
    }

    // Keys and component IDs pair up by index; the IDs select the skin's ducking styles, and only
    // the first button is on.
    const char* duckingKeys[] = { "MainUI_DuckingOff", "MainUI_DuckingWeak", "MainUI_DuckingStrong" };
    const char* duckingIDs[] = { "ZPHStyle_Ducking_Off_Button", "ZPHStyle_Ducking_Weak_Button",
                                 "ZPHStyle_Ducking_Strong_Button" };
    for (int i = 0; i < 3; ++i)
    {
        auto& b = place<juce::TextButton> (host, owned, { 10 + 95 * i, 135, 88, 40 }, TRANS (duckingKeys[i]));
        b.setComponentID (duckingIDs[i]);
        b.setColour (juce::TextButton::buttonColourId, juce::Colour (0xff4ab4e4));
        b.setColour (juce::TextButton::textColourOffId, juce::Colour (0xff4ab4e4));
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff030407));
        b.setToggleState (i == 0, juce::dontSendNotification);
    }

    // MUTE is drawn on and BYPASS off, so both toggle states appear.
    for (int i = 0; i < 2; ++i)
    {
        auto& b = place<juce::TextButton> (host, owned, { 10 + 130 * i, 190, 120, 44 }, i == 0 ? "MUTE" : "BYPASS");
        b.setComponentID (i == 0 ? "ZPHStyle_MuteButton" : "ZPHStyle_BypassButton");
        const auto colour = juce::Colour (i == 0 ? 0xfffe5454 : 0xffe6a84a);
        b.setColour (juce::TextButton::buttonColourId, colour);
        b.setColour (juce::TextButton::textColourOffId, colour);
        b.setColour (juce::TextButton::textColourOnId, juce::Colour (0xff030407));
        b.setToggleState (i == 0, juce::dontSendNotification);
    }

    // A single selected item makes the drop-down show text in the skin's drop-down style.
    auto& combo = place<juce::ComboBox> (host, owned, { 10, 250, 260, 40 });
    combo.setComponentID ("ZPHStyle_SpaceTypeDropDown");
    combo.setJustificationType (juce::Justification::centred);
    combo.setColour (juce::ComboBox::buttonColourId, juce::Colour (0xff4ab4e4));
    combo.setColour (juce::ComboBox::arrowColourId, juce::Colour (0xff4ab4e4));
    combo.setColour (juce::ComboBox::textColourId, juce::Colours::white);
    combo.addItem (TRANS ("MainUI_Space") + " B", 1);
    combo.setSelectedId (1, juce::dontSendNotification);

    // The first check is unticked and the second ticked.
    for (int i = 0; i < 2; ++i)
    {
        auto& tick = place<juce::ToggleButton> (host, owned, { 10 + 60 * i, 305, 50, 50 });
        tick.setComponentID ("ZPHStyle_Check");
        tick.setColour (juce::ToggleButton::tickDisabledColourId, juce::Colour (0xff51ede5));
        tick.setToggleState (i == 1, juce::dontSendNotification);
    }

    // With no component ID, this button shows the skin's default button drawing; it is only
    // placed, never used.
    auto& plain = place<juce::TextButton> (host, owned, { 140, 310, 130, 36 }, TRANS ("General_Cancel"));
    juce::ignoreUnused (plain);
    // The button's label matches its component ID, so the picture names the style it shows.
    auto& transparent = place<juce::TextButton> (host, owned, { 10, 365, 260, 40 }, "Transparent_PupackSlotButton");
    transparent.setComponentID ("Transparent_PupackSlotButton");

    // The linear sliders sit at 60 and 70 of 100.
    auto& horizontal = place<juce::Slider> (host, owned, { 380, 20, 240, 30 }, juce::Slider::LinearHorizontal,
                                            juce::Slider::NoTextBox);
    horizontal.setRange (0, 100);
    horizontal.setValue (60, juce::dontSendNotification);
    auto& vertical = place<juce::Slider> (host, owned, { 380, 70, 40, 200 }, juce::Slider::LinearVertical,
                                          juce::Slider::NoTextBox);
    vertical.setRange (0, 100);
    vertical.setValue (70, juce::dontSendNotification);

    // The sample is 140 pixels high, so each of its four rows is 35 pixels.
    place<PopupMenuSample> (host, owned, { 430, 70, 200, 140 });
}

// The caution banner over the background and the header, showing one message.
void bannerOverTheWindow (StandInUIHost& host, Owned& owned, const char* messageKey, bool isError)
{
    // The caution banner is placed last, so it lies in front of the background and the header.
    host.setSize (window.whole.getWidth(), window.whole.getHeight());
    place<ambrel::BackGroundUI> (host, owned, window.whole);
    place<ambrel::HeaderUI> (host, owned, window.header);
    place<ambrel::CautionUI> (host, owned, window.whole).showMessage (TRANS (messageKey), isError);
}

// name becomes part of the file name. build sizes the host and places the widgets, using the audio
// service only for widgets that need it.
struct Picture
{
    const char* name;
    std::function<void (StandInUIHost&, Owned&, ambrel::ZephyneAudioService&)> build;
};

// Each entry is rendered once per picture language by the test below.
const Picture pictures[] = {
    { "background",
      [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService&)
      {
          host.setSize (window.whole.getWidth(), window.whole.getHeight());
          place<ambrel::BackGroundUI> (host, owned, window.whole);
      } },
    { "header",
      [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService&)
      {
          host.setSize (window.header.getWidth(), window.header.getHeight());
          place<ambrel::HeaderUI> (host, owned, host.getLocalBounds());
      } },
    { "footer",
      [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService&)
      {
          host.setSize (window.footer.getWidth(), window.footer.getHeight());
          place<ambrel::FooterUI> (host, owned, host.getLocalBounds());
      } },
    { "auxinput",
      [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService& audio)
      {
          host.setSize (window.auxInput.getWidth(), window.auxInput.getHeight());
          place<ambrel::AuxInputUI> (host, owned, host.getLocalBounds(), audio);
      } },
    { "auxinput-disabled",
      [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService& audio)
      {
          host.setSize (window.auxInput.getWidth(), window.auxInput.getHeight());
          // The same panel with setEnabled(false), to show the skin's disabled look.
          place<ambrel::AuxInputUI> (host, owned, host.getLocalBounds(), audio).setEnabled (false);
      } },
    { "levelmeter",
      [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService&)
      {
          // The voice-input panel's meter: the right third of its middle band, inset by 6.
          host.setSize (69, 232);
          // The meter is shown at -9 so the picture has a partly filled bar.
          place<ambrel::LevelMeter> (host, owned, host.getLocalBounds()).setLevel (-9.0f);
      } },
    { "voicemodel",
      [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService&)
      {
          // A slot's drop-down in the voice-model panel, with a chosen target and without.
          host.setSize (276, 88);
          // Borin is selected in the combo box while the overlay shows a different name, so the
          // picture proves that the overlay hides the combo box's own text.
          auto& chosen = place<ambrel::VoiceModelComponent> (host, owned, { 0, 0, 276, 34 });
          chosen.comboBox.addItem ("Borin", 1);
          chosen.comboBox.setSelectedId (1, juce::dontSendNotification);
          chosen.update (japanese() ? juce::String (
                             juce::CharPointer_UTF8 ("\xe3\x82\xa2\xe3\x82\xa6\xe3\x83\xac\xe3\x83\xaa\xe3\x82\xa2"))
                                    : juce::String ("Aurelia"),
                         juce::dontSendNotification);
          // With no target, the second drop-down shows the combo box's own empty-selection text.
          place<ambrel::VoiceModelComponent> (host, owned, { 0, 54, 276, 34 }).update ({}, juce::dontSendNotification);
      } },
    { "slice9",
      [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService&)
      {
          // The voice-input panel's frame.
          host.setSize (297, 402);
          auto& frame = place<ambrel::Slice9> (host, owned, host.getLocalBounds());
          // The insets are the same numbers that appear in the resource's name.
          frame.setImage (juce::ImageCache::getFromMemory (BinaryData::hud_panel_slice9_l205_t190_r225_b240_png,
                                                           BinaryData::hud_panel_slice9_l205_t190_r225_b240_pngSize),
                          { 205, 190, 225, 240 });
          frame.setOverlayColour (juce::Colour (0xff4ab4e4));
      } },
    { "lookandfeel",
      [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService&) { lookAndFeelBoard (host, owned); } },
    { "caution", [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService&)
      { bannerOverTheWindow (host, owned, "MSG_NoVoiceInputRouting", true); } },
    { "caution-notice", [] (StandInUIHost& host, Owned& owned, ambrel::ZephyneAudioService&)
      { bannerOverTheWindow (host, owned, "MSG_Recording", false); } },
};
}

// For each picture and language, builds a new host and widgets, then saves the render. It checks
// that the image is as wide as the host and not one flat colour.
TEST (WidgetPictures, EveryWidgetInEnglishAndJapanese)
{
    testsupport::ScopedHome home;
    testsupport::ScopedSkinLookAndFeel skin;
    // One audio service is shared by every picture that needs it.
    ambrel::ZephyneAudioService audioService;

    for (const auto& picture : pictures)
        for (const auto* language : testsupport::pictureLanguages)
        {
            const auto name = juce::String ("widget-") + picture.name + "-" + language;
            SCOPED_TRACE (name);
            // The language is restored when scoped leaves this iteration.
            testsupport::ScopedUILanguage scoped (language);

            StandInUIHost host;
            Owned owned;
            picture.build (host, owned, audioService);
            const auto image = testsupport::savePicture (host, name);

            EXPECT_EQ (image.getWidth(), host.getWidth());
            EXPECT_FALSE (testsupport::isOneFlatColour (image));
            // Detaches each widget from the host before owned deletes them at the end of the
            // iteration.
            for (auto& c : owned)
                host.removeChildComponent (c.get());
        }

    // Cancels any update still pending on the error-message manager so that none is delivered
    // after the test.
    ambrel::ErrorMessageManager::getInstance()->cancelPendingUpdate();
}
