/*
 * The main window installs MainComponent as its content and puts itself on the desktop so that a
 * native frame exists. It then derives size limits from the frame, the menu bar and the design
 * widths, and quits instead of starting when no display is big enough. Once started it remembers
 * the display it is on. A move onto another display recomputes the limits and shrinks a window
 * that no longer fits. The paint hooks time the first paint, and losing active status saves the
 * settings.
 */
#include "app/MainWindow.h"

#include "app/MainComponent.h"
#include "app/ScreenSizeCheck.h"
#include "app/WindowSizeLimits.h"
#include "services/PropertiesFileManager.h"
#include "ui/WindowSizes.h"

#include <utility>

namespace ambrel
{

namespace
{
constexpr double shareOfDisplayWhenMoved = 0.7;

// Treats two displays as the same when their total and user areas match, whatever their other
// fields hold.
bool isSameDisplay (const juce::Displays::Display& a, const juce::Displays::Display& b)
{
    return a.totalArea == b.totalArea && a.userArea == b.userArea;
}
}

MainWindow::MainWindow (const juce::String& name, juce::PropertiesFile* userSettings)
    : juce::DocumentWindow (
        name,
        juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
        juce::DocumentWindow::allButtons, false)
    , WindowAutoAdjuster (static_cast<juce::ResizableWindow&> (*this))
{
    setResizable (true, true);
    setUsingNativeTitleBar (true);
    setContentOwned (new MainComponent (userSettings, *this), true);
    // Must come before the limits: the frame comes from the peer, and without a peer getFrame
    // answers an empty border.
    addToDesktop();

    const auto limits = WindowSizeLimits::forContent (getFrame(), getMenuBarHeightInWindow(), getMinimumWindowWidth(),
                                                      getDefaultWindowWidth());
    limits.applyTo (*this);

    if (! checkScreenSize (limits.minimumWidth, limits.minimumHeight))
    {
        // currentDisplay stays empty here; isStarted reports this, and it makes moved and
        // updateSizeLimits do nothing.
        juce::JUCEApplicationBase::quit();
        return;
    }

    centreWithSize (getWidth(), getHeight());

    // A default Display still counts as started; only a failed screen check leaves currentDisplay
    // empty.
    if (auto* display = displayAt (getPosition()))
        currentDisplay = *display;
    else
        currentDisplay = juce::Displays::Display {};

    getMainComponent()->initialiseServices();
    setVisible (true);
}

MainWindow::~MainWindow()
{
    stopTimer();
    // The content goes while the whole window still exists: it detaches the menu bar and the
    // key mappings from it.
    clearContentComponent();
}

MainComponent* MainWindow::getMainComponent() const { return dynamic_cast<MainComponent*> (getContentComponent()); }

juce::BorderSize<int> MainWindow::getFrame() const
{
    if (auto* peer = getPeer())
        if (auto frame = peer->getFrameSizeIfPresent())
            return *frame;

    return {};
}

int MainWindow::getMenuBarHeightInWindow()
{
    // With the native title bar the window's own border is empty: what remains is the menu bar.
    return getContentComponentBorder().getTop();
}

const juce::Displays::Display* MainWindow::displayAt (juce::Point<int> point)
{
    return juce::Desktop::getInstance().getDisplays().getDisplayForPoint (point);
}

void MainWindow::updateSizeLimits()
{
    if (! currentDisplay.has_value())
        return;

    const auto frame = getFrame();
    const int minimumContent = WindowSizeLimits::minimumContentWidthOn (currentDisplay->userArea, frame);
    WindowSizeLimits::forContent (frame, getMenuBarHeightInWindow(), minimumContent, getDefaultWindowWidth())
        .applyTo (*this);
}

void MainWindow::paint (juce::Graphics& g)
{
    if (! painted && ! firstPaint.has_value())
        firstPaint.emplace ("first paint");

    juce::DocumentWindow::paint (g);
}

void MainWindow::paintOverChildren (juce::Graphics& g)
{
    juce::DocumentWindow::paintOverChildren (g);

    // std::exchange returns the old flag, so only the first call gets past here and closes the
    // phase that paint opened.
    if (std::exchange (painted, true))
        return;

    firstPaint.reset();
    platform::StartupTrace::firstPaintDone();
}

void MainWindow::moved()
{
    juce::DocumentWindow::moved();

    if (! currentDisplay.has_value())
        return;

    const auto* display = displayAt (getPosition());

    // Only a move onto another display does anything; when no display is found, the old one is
    // kept.
    if (display == nullptr || isSameDisplay (*display, *currentDisplay))
        return;

    currentDisplay = *display;
    updateSizeLimits();

    const auto userArea = currentDisplay->userArea;

    // A window that fits in the new user area keeps its size.
    if (userArea.getWidth() >= getWidth() && userArea.getHeight() >= getHeight())
        return;

    auto* constrainer = getConstrainer();
    // For example, a user area 1280 wide and an aspect ratio of 1.6 give 896 by 560, unless the
    // constrainer's minimum width is larger; without a fixed ratio the height stays as it is.
    const int width = juce::jmax ((int) (shareOfDisplayWhenMoved * userArea.getWidth()),
                                  constrainer->getMinimumWidth());
    const auto ratio = constrainer->getFixedAspectRatio();
    setSize (width, ratio > 0.0 ? (int) (width / ratio) : getHeight());
}

void MainWindow::activeWindowStatusChanged()
{
    juce::DocumentWindow::activeWindowStatusChanged();

    // Only a window that was active can stop being so: the framework also reports "inactive"
    // while it puts the window on the desktop, before any service exists.
    const bool active = isActiveWindow();
    const bool deactivated = wasActive && ! active;
    wasActive = active;

    if (deactivated)
        if (auto* store = PropertiesFileManager::getInstance())
            store->saveSettings();
}

void MainWindow::closeButtonPressed()
{
    // Closing goes through the application's quit request rather than deleting the window
    // directly.
    if (auto* application = juce::JUCEApplicationBase::getInstance())
        application->systemRequestedQuit();
}

} // namespace ambrel
