#pragma once
// One run of the settings panel's services in a chosen run mode: a private HOME, the package
// library on three built-in packages (two targets), the run-mode service set to the same mode,
// and helpers to find a panel's controls and click them.

#include "tests/support/PupackTestSupport.h"
#include "tests/support/ScopedRunMode.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <ostream>

// Readable failure output for rectangles.
namespace juce
{
inline void PrintTo (const Rectangle<int>& r, std::ostream* os) { *os << r.toString(); }
} // namespace juce

namespace testsupport
{

// Two targets, three packages, listed by name: Brindle Low, Quill Bright, Quill Soft.
inline const BundledPackages& settingsPanelPackages()
{
    static const BundledPackages bundled = []
    {
        BundledPackages b;
        b.add ("quill-soft.ppc", { "Quill", "Soft", 1.5 });
        b.add ("brindle-low.ppc", { "Brindle", "Low" });
        b.add ("quill-bright.ppc", { "Quill", "Bright" });
        return b;
    }();
    return bundled;
}

struct SettingsPanelSession
{
    explicit SettingsPanelSession (RunMode mode)
        : runMode (mode)
        , launch (mode, &settingsPanelPackages())
    {
        launch.start();
        selector().rebuildItems();
        launch.output.calls.clear();
    }

    ambrel::PupackSelectorViewModel& selector() { return launch.selector(); }
    ambrel::PupackManager& library() { return *launch.library; }

    // A package of our own, outside the library's folders.
    juce::File makeLoosePackage (const juce::String& fileName, const PackageFixture& fixture)
    {
        return makePackage (home.folder.getChildFile ("loose").getChildFile (fileName), fixture);
    }

    ScopedHome home;
    ScopedRunMode runMode;
    Launch launch;
};

// The first component below the parent (at any depth) with that name and type, or null.
template <typename ComponentType = juce::Component>
ComponentType* findNamed (juce::Component& parent, const juce::String& name)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getName() == name)
            if (auto* found = dynamic_cast<ComponentType*> (child))
                return found;

        if (auto* found = findNamed<ComponentType> (*child, name))
            return found;
    }

    return nullptr;
}

// Clicks the named button as the mouse would, and lets the click's message arrive.
inline void clickNamed (juce::Component& parent, const juce::String& name)
{
    auto* button = findNamed<juce::Button> (parent, name);
    ASSERT_NE (button, nullptr) << name;
    button->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
}

// Lets asynchronous notifications (slider values, repaints) arrive.
inline void pumpMessages (int milliseconds = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace testsupport
