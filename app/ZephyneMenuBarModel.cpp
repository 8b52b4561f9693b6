/*
 * Builds the File and Help menus from command items. Through a listener on the command manager, it
 * also repaints the visible windows once an item has been chosen from a menu. setCommandManager
 * moves that listener from the old manager to the new one. The destructor passes null, so the
 * listener is removed before the model and its watcher are destroyed.
 */
#include "app/ZephyneMenuBarModel.h"

#include "services/CommandID.h"

namespace ambrel
{

ZephyneMenuBarModel::~ZephyneMenuBarModel() { setCommandManager (nullptr); }

void ZephyneMenuBarModel::setCommandManager (juce::ApplicationCommandManager* manager)
{
    // Unregistering from the old manager first means the watcher is never left listening to a
    // manager the model no longer uses.
    if (commandManager != nullptr)
        commandManager->removeListener (&chosenItemWatcher);

    commandManager = manager;

    if (commandManager != nullptr)
        commandManager->addListener (&chosenItemWatcher);
}

void ZephyneMenuBarModel::ChosenItemWatcher::applicationCommandInvoked (
    const juce::ApplicationCommandTarget::InvocationInfo& info)
{
    // Commands run from shortcuts or OSC close no menu, so they need no repaint.
    if (info.invocationMethod != juce::ApplicationCommandTarget::InvocationInfo::fromMenu)
        return;

    // Told as the item is chosen, while the menu still shows; the command itself comes in a
    // message after this one, by which time the menu has gone.
    juce::MessageManager::callAsync (
        []
        {
            auto& desktop = juce::Desktop::getInstance();
            // Each visible top-level window is marked dirty and then painted at once, rather than
            // when its queued events arrive.
            for (int i = 0; i < desktop.getNumComponents(); ++i)
            {
                auto* window = desktop.getComponent (i);
                if (! window->isVisible())
                    continue;

                window->repaint();
                if (auto* peer = window->getPeer())
                    peer->performAnyPendingRepaintsNow();
            }
        });
}

juce::StringArray ZephyneMenuBarModel::getMenuBarNames() { return { TRANS ("MENUw_File"), TRANS ("MENUw_Help") }; }

juce::PopupMenu ZephyneMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

    // Until a manager is set, both menus stay empty.
    if (commandManager == nullptr)
        return menu;

    if (topLevelMenuIndex == 0)
    {
        menu.addCommandItem (commandManager, CommandID::checkUpdate);
        menu.addSeparator();
        menu.addCommandItem (commandManager, CommandID::exitApp);
    }
    else if (topLevelMenuIndex == 1)
    {
        for (int id :
             { CommandID::openUserGuide, CommandID::openZephyneSite, CommandID::openEULA, CommandID::openPrivacyPolicy,
               CommandID::openGuidelineUsingCharacters, CommandID::showAcknowledgements })
            menu.addCommandItem (commandManager, id);

        menu.addSeparator();
        menu.addCommandItem (commandManager, CommandID::showAbout);
    }

    return menu;
}

} // namespace ambrel
