#include "ui/FooterUI.h"
#include "ui/HeaderUI.h"

#include "tests/support/PanelTestSupport.h"
#include "tests/support/StandInUIHost.h"
#include "tests/support/WebPages.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

namespace
{
using testsupport::click;

juce::Button& buttonOf (const juce::ImageButton& button) { return const_cast<juce::ImageButton&> (button); }
}

TEST (HeaderStrip, Layout)
{
    struct Case
    {
        int width, height;
        juce::Rectangle<int> hairline, logoArea, gear;
    };
    const Case cases[] = {
        { 1000, 100, { 0, 98, 1000, 2 }, { 0, 19, 250, 60 }, { 912, 12, 76, 74 } },
        { 1307, 131, { 0, 129, 1307, 2 }, { 0, 25, 327, 79 }, { 1188, 12, 107, 105 } },
        // Narrower than 2.5 x its height: the logo takes it all and the gear gets no size.
        { 200, 100, { 0, 98, 200, 2 }, { 0, 19, 200, 60 }, { 212, 12, 0, 74 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height));
        ambrel::HeaderUI header;
        header.setSize (c.width, c.height);

        // Children bottom to top: gear, hairline, logo.
        EXPECT_EQ (header.getChildComponent (0)->getBounds(), c.gear);
        EXPECT_EQ (header.getChildComponent (1)->getBounds(), c.hairline);

        // The logo (590 x 180) is fitted into its area, centred, proportions kept.
        const auto logo = header.getChildComponent (2)->getBoundsInParent();
        EXPECT_TRUE (c.logoArea.expanded (1).contains (logo)) << logo.toString();
        EXPECT_NEAR (logo.getCentreX(), c.logoArea.getCentreX(), 1);
        EXPECT_NEAR (logo.getCentreY(), c.logoArea.getCentreY(), 1);
        EXPECT_NEAR ((float) logo.getWidth() / (float) logo.getHeight(), 590.0f / 180.0f, 0.05f);
    }
}

TEST (HeaderStrip, GearOpensTheSettingsOfTheHostItLiesIn)
{
    testsupport::StandInUIHost host;
    ambrel::HeaderUI header;
    host.setSize (1344, 840);
    host.addAndMakeVisible (header);
    header.setBounds (19, 0, 1307, 131);

    click (buttonOf (header.getSettingsButton()));
    EXPECT_EQ (host.settingsRequests, std::vector<bool> { true });

    // One level further down the host is not the header's parent: nothing happens.
    testsupport::StandInUIHost outer;
    juce::Component middle;
    ambrel::HeaderUI nested;
    outer.addAndMakeVisible (middle);
    middle.addAndMakeVisible (nested);
    nested.setSize (1000, 100);
    click (buttonOf (nested.getSettingsButton()));
    EXPECT_TRUE (outer.settingsRequests.empty());
}

TEST (FooterStrip, LayoutAndLink)
{
    testsupport::ScopedUILanguage english ("en");
    testsupport::RecordingWebBrowser opener;
    ambrel::FooterUI footer (&opener.browser);
    footer.setSize (1000, 20);

    EXPECT_EQ (footer.getNoticeLabel().getBounds(), juce::Rectangle<int> (0, 0, 1000, 20));
    EXPECT_FLOAT_EQ (footer.getNoticeLabel().getFont().getHeight(), 11.0f);
    EXPECT_EQ (footer.getNoticeLabel().getText(), TRANS ("General_Copyright"));

    auto& link = footer.getPoweredByLink();
    EXPECT_EQ (link.getBounds(), juce::Rectangle<int> (660, -6, 330, 28));
    EXPECT_EQ (link.getButtonText(), "Powered by Zephyne");

    // The shipped table has no address for it: the link shows, greyed out, and does nothing.
    EXPECT_FALSE (link.isEnabled());
    click (link);
    EXPECT_TRUE (opener.opened.isEmpty());
}

TEST (FooterStrip, LinkOpensItsPageOrSaysWhyNot)
{
    testsupport::ScopedTranslations table (
        testsupport::ScopedTranslations::Texts { { "URL_Zephyne", "https://www.example.org/zephyne/" } });
    testsupport::RecordingWebBrowser opener;
    ambrel::FooterUI footer (&opener.browser);
    auto& link = footer.getPoweredByLink();
    ASSERT_TRUE (link.isEnabled());

    // Opened through the platform's opener, never the framework's shell launch.
    click (link);
    EXPECT_EQ (opener.opened, juce::StringArray ("https://www.example.org/zephyne/"));
    EXPECT_TRUE (testsupport::alertsShown().isEmpty());

    // No opener installed: an alert says so and names the address.
    opener.openerInstalled = false;
    click (link);
    const auto alerts = testsupport::alertsShown();
    ASSERT_EQ (alerts.size(), 1);
    EXPECT_TRUE (testsupport::textOf (*alerts[0]).contains ("https://www.example.org/zephyne/"));
    EXPECT_EQ (alerts[0]->getAlertType(), juce::MessageBoxIconType::WarningIcon);
    testsupport::dismissAlerts();
}
