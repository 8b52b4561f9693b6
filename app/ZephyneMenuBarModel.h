#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ambrel
{

// The File and Help menus. Every item is a command item, so its text, state and shortcut come
// from the command invoker and choosing it runs the command there.
class ZephyneMenuBarModel : public juce::MenuBarModel
{
public:
    // Not owned; the menus are empty until it is set.
    void setCommandManager (juce::ApplicationCommandManager* manager) noexcept { commandManager = manager; }

    juce::StringArray getMenuBarNames() override;
    juce::PopupMenu getMenuForIndex (int topLevelMenuIndex, const juce::String& menuName) override;

    // Command items are performed by the command manager.
    void menuItemSelected (int, int) override {}

private:
    juce::ApplicationCommandManager* commandManager = nullptr;
};

} // namespace ambrel
