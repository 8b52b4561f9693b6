#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The File and Help menus. Every item is a command item, so its text, state and shortcut come
// from the command invoker and choosing it runs the command there.
class ZephyneMenuBarModel : public juce::MenuBarModel
{
public:
    ~ZephyneMenuBarModel() override;

    // Not owned, and outlived by the model; the menus are empty until it is set.
    void setCommandManager (juce::ApplicationCommandManager* manager);

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;

    // Command items are performed by the command manager.
    void menuItemSelected (int, int) override {}

private:
    // A command chosen from a menu runs once the menu has closed, and may open a dialog whose
    // modal loop waits for input. Without a window manager the windows under the menu learn
    // they were uncovered only from X events that the framework may leave queued until the
    // next input arrives, and until then the menu's picture stays on them: they are repainted
    // before the command runs.
    struct ChosenItemWatcher : juce::ApplicationCommandManagerListener
    {
        void applicationCommandInvoked (const juce::ApplicationCommandTarget::InvocationInfo& info) override;
        void applicationCommandListChanged() override {}
    };

    juce::ApplicationCommandManager* commandManager = nullptr;
    ChosenItemWatcher chosenItemWatcher;
};

} // namespace ambrel
