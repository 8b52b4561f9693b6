// The settings overlay in a stand-in UI host: its pages per run mode, the settings file written
// when it opens and closes, its layout, the close button, and the extra pages that outlive it.
#include "settings_ui/ApplicationSettingsUI.h"
#include "settings_ui/PupackSelectorEditor.h"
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
        int width, height;
        juce::Rectangle<int> title, closeButton, packagePage, devicePage, firstPage, secondPage, information;
    };

    // The design of a 1920 x 1080 display: 1344 x 840.
    // clang-format off
    const Case cases[] {
        { "design size", 1344, 840,
          { 19, 0, 1307, 131 }, { 1207, 12, 107, 107 }, { 19, 131, 653, 709 }, { 672, 131, 654, 496 },
          { 672, 701, 654, 69 }, { 672, 770, 654, 69 }, { 672, 748, 654, 92 } },
        { "wider: as high, centred across", 1600, 840,
          { 147, 0, 1307, 131 }, { 1335, 12, 107, 107 }, { 147, 131, 653, 709 }, { 800, 131, 654, 496 },
          { 800, 701, 654, 69 }, { 800, 770, 654, 69 }, { 800, 748, 654, 92 } },
        { "taller: as wide, centred down", 1344, 1000,
          { 19, 80, 1307, 156 }, { 1182, 92, 132, 132 }, { 19, 236, 653, 684 }, { 672, 236, 654, 478 },
          { 672, 786, 654, 67 }, { 672, 853, 654, 67 }, { 672, 828, 654, 92 } },
        { "a title strip too narrow for the gear", 200, 841,
          { 3, 358, 194, 125 }, { 204, 370, 0, 101 }, { 3, 483, 97, 0 }, { 100, 483, 97, 0 },
          { 100, 483, 97, 0 }, { 100, 483, 97, 0 }, { 100, 391, 97, 92 } },
        { "nothing to lay out", 0, 0, {}, {}, {}, {}, {}, {}, {} },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = ApplicationSettingsUI::computeLayout (c.width, c.height, 1344,
                                                                  { c.width / 2.0f, c.height / 2.0f }, 2, 92);
        EXPECT_EQ (layout.title, c.title);
        EXPECT_EQ (layout.closeButton, c.closeButton);
        EXPECT_EQ (layout.packagePage, c.packagePage);
        EXPECT_EQ (layout.devicePage, c.devicePage);
        ASSERT_EQ (layout.extraPages.size(), 2);
        EXPECT_EQ (layout.extraPages[0], c.firstPage);
        EXPECT_EQ (layout.extraPages[1], c.secondPage);
        EXPECT_EQ (layout.informationStrip, c.information);
    }

    // A third extra page finds no room left.
    const auto three = ApplicationSettingsUI::computeLayout (1344, 840, 1344, { 672.0f, 420.0f }, 3, 92);
    EXPECT_EQ (three.extraPages[2].getHeight(), 1);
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

        ASSERT_NE (overlay.getDevicePage(), nullptr);
        EXPECT_EQ (overlay.getDevicePage()->getParentComponent(), &overlay);

        const bool normal = mode == RunMode::normal;
        EXPECT_EQ (overlay.getInformationStrip().getParentComponent() == &overlay, normal);
        EXPECT_EQ (overlay.getInformationStrip().isVisible(), normal);
        EXPECT_EQ (overlay.getInformationStrip().getHeight(), 92);

        // Below the device page's share: the recorder page, then the OSC page.
        const auto expected = ApplicationSettingsUI::computeLayout (
            overlay.getWidth(), overlay.getHeight(), getDefaultWindowWidth(),
            overlay.getLocalBounds().toFloat().getCentre(), session.pages.size(), 92);

        for (int i = 0; i < session.pages.size(); ++i)
        {
            EXPECT_EQ (session.pages[i]->getParentComponent(), &overlay);
            EXPECT_TRUE (session.pages[i]->isVisible());
            EXPECT_EQ (session.pages[i]->getBounds(), expected.extraPages[i]);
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
