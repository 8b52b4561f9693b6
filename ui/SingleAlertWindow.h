#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace ambrel
{

// An alert window that owns its custom components and exists at most once per kind at a time, so
// a second request from a menu or a key while one shows does nothing.
template <typename Kind>
class SingleAlertWindow : public juce::AlertWindow
{
public:
    // A dialog of this kind exists.
    static bool isShowing() noexcept { return showing != nullptr; }

    // Makes a dialog of this kind and runs it modally, unless one exists already.
    template <typename... Arguments>
    static void showIfNone (Arguments&&... arguments)
    {
        if (isShowing())
            return;

        Kind dialog (std::forward<Arguments> (arguments)...);
        dialog.runModalLoop();
    }

protected:
    SingleAlertWindow (const juce::String& title, const juce::String& message, juce::MessageBoxIconType icon)
        : juce::AlertWindow (title, message, icon)
    {
        showing = this;
    }

    ~SingleAlertWindow() override
    {
        if (showing == this)
            showing = nullptr;

        // The window must forget the components before they are deleted.
        for (int i = getNumCustomComponents(); --i >= 0;)
            for (const auto& owned : contents)
                if (getCustomComponent (i) == owned.get())
                {
                    removeCustomComponent (i);
                    break;
                }
    }

    // Adds the component below what the window holds so far, and keeps it.
    template <typename Content>
    Content& setContent (std::unique_ptr<Content> component)
    {
        auto& added = *component;
        contents.push_back (std::move (component));
        addCustomComponent (&added);
        return added;
    }

private:
    std::vector<std::unique_ptr<juce::Component>> contents;

    inline static SingleAlertWindow* showing = nullptr;
};

} // namespace ambrel
