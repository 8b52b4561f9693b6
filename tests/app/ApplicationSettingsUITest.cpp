// The settings overlay in a stand-in UI host: its pages per run mode, the settings file written
// when it opens and closes, its layout, the close button, and the extra pages that outlive it.
#include "settings_ui/ApplicationSettingsUI.h"
#include "settings_ui/PupackSelectorEditor.h"
#include "settings_ui/SettingsPageGrid.h"
#include "settings_ui/TableViewForDevelop.h"
#include "settings_ui/TableViewForNormal.h"

#include "ui/WindowSizes.h"

#include "tests/support/SettingsOverlaySession.h"

using namespace testsupport;
using ambrel::ApplicationSettingsUI;

namespace
{
class CountingListener : public ambrel::PropertiesFileManager::Listener
{
public:
    void saveProperties() override { ++saves; }
    int saves = 0;
};
} // namespace

TEST (SettingsOverlay, LayoutNumbers)
{
    struct Case
    {
        const char* name;
        int width, height, pages;
        bool information;
        int deviceNeeds;
        juce::Rectangle<int> title, closeButton, packagePage, devicePage, firstPage, secondPage, informationStrip;
    };

    // The default window of a 1920 x 1080 display: 1344 x 840. The body below the 131-high title strip is
    // 709 high: the device page's share is 70 % (496), then a gap of 35 % of the rest (74), then
    // the extra pages 69 each. That is too little for 14-pixel text in their fields (0.4 of 0.4
    // of a page: 88 high), so the pages take 88 each from the bottom and the device page gets what
    // is left above them, or what it needs when that is less. A device page that needs 634 (four
    // outputs, a control panel, a stereo background) scrolls.
    // clang-format off
    const Case cases[] {
        { "default window, two pages", 1344, 840, 2, false, 634,
          { 19, 0, 1307, 131 }, { 1207, 12, 107, 107 }, { 19, 131, 653, 709 }, { 672, 131, 654, 533 },
          { 672, 664, 654, 88 }, { 672, 752, 654, 88 }, { 672, 748, 654, 92 } },
        { "a device page needing less than its share", 1344, 840, 2, false, 300,
          { 19, 0, 1307, 131 }, { 1207, 12, 107, 107 }, { 19, 131, 653, 709 }, { 672, 131, 654, 300 },
          { 672, 664, 654, 88 }, { 672, 752, 654, 88 }, { 672, 748, 654, 92 } },
        { "one page keeps its place below the gap", 1344, 840, 1, false, 634,
          { 19, 0, 1307, 131 }, { 1207, 12, 107, 107 }, { 19, 131, 653, 709 }, { 672, 131, 654, 570 },
          { 672, 701, 654, 88 }, {}, { 672, 748, 654, 92 } },
        { "normal mode: the information strip below", 1344, 840, 0, true, 634,
          { 19, 0, 1307, 131 }, { 1207, 12, 107, 107 }, { 19, 131, 653, 709 }, { 672, 131, 654, 617 },
          {}, {}, { 672, 748, 654, 92 } },
        { "the smallest window", 1065, 665, 2, false, 634,
          { 15, 0, 1034, 104 }, { 957, 12, 80, 80 }, { 15, 104, 517, 561 }, { 532, 104, 517, 385 },
          { 532, 489, 517, 88 }, { 532, 577, 517, 88 }, { 532, 573, 517, 92 } },
        { "wider: as high, centred across", 1600, 840, 2, false, 634,
          { 147, 0, 1307, 131 }, { 1335, 12, 107, 107 }, { 147, 131, 653, 709 }, { 800, 131, 654, 533 },
          { 800, 664, 654, 88 }, { 800, 752, 654, 88 }, { 800, 748, 654, 92 } },
        { "taller: as wide, centred down", 1344, 1000, 2, false, 634,
          { 19, 80, 1307, 156 }, { 1182, 92, 132, 132 }, { 19, 236, 653, 684 }, { 672, 236, 654, 508 },
          { 672, 744, 654, 88 }, { 672, 832, 654, 88 }, { 672, 828, 654, 92 } },
        { "a title strip too narrow for the gear", 200, 841, 2, false, 634,
          { 3, 358, 194, 125 }, { 204, 370, 0, 101 }, { 3, 483, 97, 0 }, { 100, 483, 97, 0 },
          { 100, 483, 97, 0 }, { 100, 483, 97, 0 }, { 100, 391, 97, 92 } },
        { "nothing to lay out", 0, 0, 2, false, 634, {}, {}, {}, {}, {}, {}, {} },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ApplicationSettingsUI::LayoutRequest request;
        request.width = c.width;
        request.height = c.height;
        request.designWidth = 1344;
        request.centre = { c.width / 2.0f, c.height / 2.0f };
        request.numExtraPages = c.pages;
        request.extraPageMinimumHeight = 88;
        request.informationHeight = 92;
        request.informationShown = c.information;
        request.deviceHeightNeeded = c.deviceNeeds;
        const auto layout = ApplicationSettingsUI::computeLayout (request);

        EXPECT_EQ (layout.title, c.title);
        EXPECT_EQ (layout.closeButton, c.closeButton);
        EXPECT_EQ (layout.packagePage, c.packagePage);
        EXPECT_EQ (layout.devicePage, c.devicePage);
        ASSERT_EQ (layout.extraPages.size(), c.pages);
        if (c.pages > 0)
            EXPECT_EQ (layout.extraPages[0], c.firstPage);
        if (c.pages > 1)
            EXPECT_EQ (layout.extraPages[1], c.secondPage);
        EXPECT_EQ (layout.informationStrip, c.informationStrip);
    }

    // The page height the overlay asks for: the grid's smallest text, the field's, at 14 pixels.
    EXPECT_EQ (ambrel::SettingsPageGrid::heightForTextOfAtLeast (ApplicationSettingsUI::minimumReadableTextHeight), 88);
    const auto grid = ambrel::SettingsPageGrid::forSize (654, 88);
    EXPECT_GE (0.4f * (float) grid.field.getHeight(), 14.0f);
}

TEST (SettingsOverlay, PagesPerRunMode)
{
    for (auto mode : { RunMode::normal, RunMode::client, RunMode::develop })
    {
        SCOPED_TRACE (modeName (mode));
        OverlaySession session (mode);
        session.host.showSettings (true);
        auto& overlay = *session.overlay;

        auto* packagePage = overlay.getPackagePage();
        ASSERT_NE (packagePage, nullptr);
        EXPECT_EQ (packagePage->getParentComponent(), &overlay);
        EXPECT_EQ (dynamic_cast<ambrel::TableViewForNormal*> (&packagePage->getTableView()) != nullptr,
                   mode == RunMode::normal);

        // The device page scrolls inside its share when its controls need more.
        ASSERT_NE (overlay.getDevicePage(), nullptr);
        EXPECT_EQ (overlay.getDeviceViewport().getViewedComponent(), overlay.getDevicePage());
        EXPECT_EQ (overlay.getDeviceViewport().getParentComponent(), &overlay);
        const auto deviceArea = overlay.getDeviceViewport().getBounds();

        const bool normal = mode == RunMode::normal;
        EXPECT_EQ (overlay.getInformationStrip().getParentComponent() == &overlay, normal);
        EXPECT_EQ (overlay.getInformationStrip().isVisible(), normal);
        EXPECT_EQ (overlay.getInformationStrip().getHeight(), 92);
        if (normal)
            EXPECT_LE (deviceArea.getBottom(), overlay.getInformationStrip().getY());

        // Below the device page's share: the recorder page, then the OSC page, none on another.
        for (int i = 0; i < session.pages.size(); ++i)
        {
            auto& page = *session.pages[i];
            EXPECT_EQ (page.getParentComponent(), &overlay);
            EXPECT_TRUE (page.isVisible());
            EXPECT_GE (page.getHeight(), 88);
            EXPECT_GE (page.getY(), deviceArea.getBottom());
            if (i > 0)
                EXPECT_GE (page.getY(), session.pages[i - 1]->getBottom());
        }

        EXPECT_EQ (session.recorderPage != nullptr, mode == RunMode::develop);
        EXPECT_EQ (session.oscPage != nullptr, ! normal);

        if (session.recorderPage != nullptr)
        {
            EXPECT_LT (session.recorderPage->getY(), session.oscPage->getY());
        }
    }
}

TEST (SettingsOverlay, OpeningAndClosingEachWriteTheSettingsFile)
{
    OverlaySession session (RunMode::client);
    CountingListener listener;
    session.launch.store.addListener (&listener);
    const auto file = session.launch.file.getFile();
    file.deleteFile();

    session.host.showSettings (true);
    EXPECT_EQ (listener.saves, 1);
    EXPECT_TRUE (file.existsAsFile());

    file.deleteFile();
    session.host.showSettings (false);
    EXPECT_EQ (session.overlay, nullptr);
    EXPECT_EQ (listener.saves, 2);
    EXPECT_TRUE (file.existsAsFile());

    session.launch.store.removeListener (&listener);
}

TEST (SettingsOverlay, TheGearClosesThroughTheHostOnly)
{
    OverlaySession session (RunMode::develop);
    session.host.showSettings (true);

    // Under any other parent the gear does nothing.
    juce::Component elsewhere;
    elsewhere.addAndMakeVisible (*session.overlay);
    clickNamed (*session.overlay, "Close Button");
    EXPECT_NE (session.overlay, nullptr);
    EXPECT_EQ (session.host.settingsRequests, std::vector<bool> { true });

    // Under the host it asks the host to close, which deletes the overlay within the click.
    session.host.addAndMakeVisible (*session.overlay);
    clickNamed (*session.overlay, "Close Button");
    EXPECT_EQ (session.overlay, nullptr);
    EXPECT_EQ (session.host.settingsRequests, std::vector<bool> ({ true, false }));
}

TEST (SettingsOverlay, ExtraPagesOutliveEachOverlayWithTheirState)
{
    OverlaySession session (RunMode::develop);
    session.host.showSettings (true);
    session.receiver->setPortNumber (9123);
    session.oscPage->updateStatus();

    session.host.showSettings (false);
    EXPECT_EQ (session.oscPage->getParentComponent(), nullptr);

    session.host.showSettings (true);
    EXPECT_EQ (session.oscPage->getParentComponent(), session.overlay.get());
    EXPECT_EQ (findNamed<juce::Label> (*session.oscPage, "Port Field")->getText(), "9123");

    // Opening again while open replaces the overlay; the pages move to the new one.
    juce::Component::SafePointer<ApplicationSettingsUI> first (session.overlay.get());
    session.host.showSettings (true);
    EXPECT_EQ (first, nullptr);
    EXPECT_EQ (session.recorderPage->getParentComponent(), session.overlay.get());

    // Pages deleted while an overlay is open: it lays out and goes without touching them.
    session.deletePages();
    session.overlay->setSize (1000, 700);
    session.host.showSettings (false);
    EXPECT_EQ (session.overlay, nullptr);
}

TEST (SettingsOverlay, AnEmptyOverlayLaysOutNothing)
{
    OverlaySession session (RunMode::normal);
    session.host.showSettings (true);
    session.overlay->setBounds (0, 0, 0, 0);

    for (auto* child : session.overlay->getChildren())
        EXPECT_TRUE (child->getBounds().isEmpty()) << child->getName();
}
