/*
 * Tests the caution banner over a host laid out like the main window: its gear sits over the
 * header's at several window sizes, errors catch clicks while notices let them reach what lies
 * below, it follows ErrorMessageManager's highest message, errors veil the window, and it
 * unregisters from the service when destroyed. The service is one shared instance, so TearDown
 * clears message ids 0 to 7 and cancels any pending update to keep one test's messages out of the
 * next.
 */
#include "ui/CautionUI.h"
#include "ui/HeaderUI.h"
#include "ui/WindowSizes.h"

#include "tests/support/MainUILayout.h"
#include "tests/support/StandInUIHost.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

using ambrel::CautionUI;
using ambrel::ErrorMessageManager;

namespace
{
// A host laid out like the main window: the header in its row, the banner over everything.
class CautionBanner : public testing::Test
{
protected:
    // Fixed to English, since several checks compare against English message texts.
    testsupport::ScopedUILanguage english { "en" };
    testsupport::StandInUIHost host;
    ambrel::HeaderUI header;
    CautionUI banner;

    void SetUp() override
    {
        host.addAndMakeVisible (header);
        host.addAndMakeVisible (banner);
        layOut (1344, 840);
    }

    void TearDown() override
    {
        for (int id = 0; id < 8; ++id)
            ErrorMessageManager::getInstance()->clear (id);
        ErrorMessageManager::getInstance()->cancelPendingUpdate();
    }

    void layOut (int width, int height)
    {
        host.setSize (width, height);
        header.setBounds (testsupport::mainUILayout (width, height, getDefaultWindowWidth()).header);
        // The banner covers the whole host from its origin, so its coordinates equal the host's.
        banner.setBounds (host.getLocalBounds());
    }

    // The header's button bounds moved into host coordinates, comparable with the banner's gear.
    juce::Rectangle<int> headerGear() const { return header.getSettingsButton().getBounds() + header.getPosition(); }
};
}

TEST_F (CautionBanner, GearLiesOverTheHeadersGear)
{
    // The default window, one wider than the design's proportions (bands left and right), one
    // taller (bands above and below).
    for (auto [width, height] : { std::pair { 1344, 840 }, std::pair { 1900, 840 }, std::pair { 1344, 1100 } })
    {
        SCOPED_TRACE (juce::String (width) + " x " + juce::String (height));
        layOut (width, height);
        // At 1344 x 840 the strip is (int)(0.156 x 840) = 131 high.
        const auto gear = banner.getSettingsButton().getBounds();
        const auto below = headerGear();
        EXPECT_NEAR (gear.getX(), below.getX(), 1);
        EXPECT_NEAR (gear.getY(), below.getY(), 1);
        EXPECT_NEAR (gear.getWidth(), below.getWidth(), 1);
        EXPECT_NEAR (gear.getHeight(), below.getHeight(), 3); // the header's row also holds its hairline

        // The red strip spans the whole window over the header row.
        EXPECT_EQ (banner.getMessageLabel().getBounds(), juce::Rectangle<int> (0, 0, width, (int) (0.156f * height)));
    }
}

TEST_F (CautionBanner, ErrorsCatchClicksNoticesLetThemThrough)
{
    const auto gearCentre = headerGear().getCentre();
    const juce::Point<int> elsewhere (600, 500);

    // const_cast only so the pointers compare with what getComponentAt returns.
    auto* bannerGear = const_cast<juce::ImageButton*> (&banner.getSettingsButton());
    auto* headerGearButton = const_cast<juce::ImageButton*> (&header.getSettingsButton());

    struct Case
    {
        const char* state;
        std::function<void()> enter;
        juce::Component* atGear;
        juce::Component* elsewhere;
    };
    // Run in order on one banner, so the last case checks that an error after the hidden state
    // catches clicks again.
    const Case cases[] = {
        { "error", [&] { banner.showMessage ("Please setup Audio Device (Output)", true); }, bannerGear, &banner },
        { "notice", [&] { banner.showMessage ("Recording now.", false); }, headerGearButton, &host },
        { "hidden", [&] { banner.hideMessage(); }, headerGearButton, &host },
        { "error again", [&] { banner.showMessage ("Please setup Audio Device (Input)", true); }, bannerGear, &banner },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.state);
        c.enter();
        EXPECT_EQ (host.getComponentAt (gearCentre), c.atGear);
        EXPECT_EQ (host.getComponentAt (elsewhere), c.elsewhere);
    }
}

TEST_F (CautionBanner, ShowsTheServicesHighestMessage)
{
    auto* service = ErrorMessageManager::getInstance();
    // A post leaves an update pending; this handles it at once so the checks see the result.
    auto deliver = [service]
    {
        if (service->isUpdatePending())
            service->handleUpdateNowIfNeeded();
    };

    service->post (ErrorMessageManager::NoInputDevice);
    service->post (ErrorMessageManager::NoOutputDevice);
    deliver();
    // Of the two posted errors the output one is shown, and the banner then takes clicks itself.
    EXPECT_TRUE (banner.isVisible());
    EXPECT_EQ (banner.getMessageLabel().getText(), "Please setup Audio Device (Output)");
    bool self = false, children = true;
    banner.getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);

    // A notice replaces the error; the veil goes.
    service->post (ErrorMessageManager::Recording);
    deliver();
    EXPECT_EQ (banner.getMessageLabel().getText(), "Recording now.");
    banner.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
    // For a notice nothing is painted away from the strip.
    EXPECT_EQ (testsupport::renderComponent (banner).getPixelAt (600, 500).getAlpha(), 0);

    // Hiding empties the label, so a later message never shows older text.
    for (int id = 0; id < 8; ++id)
        service->clear (id);
    deliver();
    EXPECT_FALSE (banner.isVisible());
    EXPECT_TRUE (banner.getMessageLabel().getText().isEmpty());
}

TEST_F (CautionBanner, ErrorVeilsTheWindowByHalf)
{
    banner.showMessage ("Please setup Input Channels Routing (Voice)", true);
    const auto picture = testsupport::renderComponent (banner);
    // Half of 255, in black, away from the strip; the strip itself at (5, 5) is the red colour.
    EXPECT_NEAR (picture.getPixelAt (600, 500).getAlpha(), 128, 1);
    EXPECT_EQ (picture.getPixelAt (600, 500).getRed(), 0);
    EXPECT_EQ (picture.getPixelAt (5, 5), juce::Colour (0xfffe5454));
}

TEST (CautionBannerLifetime, UnregistersWhenDestroyed)
{
    auto* service = ErrorMessageManager::getInstance();
    const ErrorMessageManager::Display* display = nullptr;
    {
        CautionUI banner;
        display = &banner;
        // Constructing the banner registers it as a display with the service.
        EXPECT_TRUE (service->hasDisplay (display));
    }
    // A destroyed banner left registered would be called at the next message.
    EXPECT_FALSE (service->hasDisplay (display));
}
