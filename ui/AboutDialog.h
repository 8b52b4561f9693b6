#pragma once

#include "ui/SingleAlertWindow.h"

namespace ambrel
{

// Shown after the version number, and the name of this edition's entry in the update document.
inline constexpr const char* aboutEditionLabel = "DA Vazid";

// The About box: icon, name, version and edition, copyright, and the driver notice. Closes with
// its button or Return, never with Escape.
class AboutDialog : public SingleAlertWindow<AboutDialog>
{
public:
    class AboutComponent : public juce::Component
    {
    public:
        AboutComponent();

        juce::Component& getContent() noexcept { return content; }
        juce::Viewport& getViewport() noexcept { return viewport; }

        // "Version 1.2.0 DA Vazid" in every language.
        static juce::String getVersionLine();

    private:
        void layoutContent();

        juce::DrawableImage icon;
        juce::Label nameLabel, versionLabel, copyrightLabel;
        juce::DrawableImage asioLogo;
        juce::Label trademarkLabel;
        juce::Array<juce::Component*> items;
        juce::Component content;
        juce::Viewport viewport;

        JUCE_DECLARE_NON_COPYABLE (AboutComponent)
    };

    AboutDialog();

    AboutComponent& getContent() noexcept { return content; }

private:
    AboutComponent& content;

    JUCE_DECLARE_NON_COPYABLE (AboutDialog)
};

// Runs an About dialog modally unless one is showing already.
void showAboutDialog();

} // namespace ambrel
