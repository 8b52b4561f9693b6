#include "app/ZephyneMenuBarModel.h"

#include "services/CommandID.h"

namespace ambrel
{

juce::StringArray ZephyneMenuBarModel::getMenuBarNames() { return { TRANS ("MENUw_File"), TRANS ("MENUw_Help") }; }

juce::PopupMenu ZephyneMenuBarModel::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    juce::PopupMenu menu;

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
