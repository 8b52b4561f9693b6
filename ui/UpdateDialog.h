#pragma once

#include "ui/SingleAlertWindow.h"

#include <memory>

namespace platform
{
class WebBrowser;
}

namespace ambrel
{

class SafeHyperlinkButton;
class WrappedTextView;

// Tells of a newer version: release notes, a link to more information, a switch to skip this
// version, and two answers: 0 use without update (Escape), 1 open the download page (Return).
class UpdateDialog : public SingleAlertWindow<UpdateDialog>
{
public:
    // The link, the skip switch and the two answer buttons in a layout of their own.
    class UpdateComponent : public juce::Component
    {
    public:
        // Sized for the owner's look-and-feel. A required update cannot be skipped: the switch is
        // unticked and disabled.
        UpdateComponent (juce::AlertWindow& owner, const juce::String& infoAddress, bool required, bool skipTicked,
                         platform::WebBrowser* browser = nullptr);
        ~UpdateComponent() override;

        void paint (juce::Graphics& g) override;

        bool isSkipTicked() const { return skipToggle->getToggleState(); }
        juce::ToggleButton& getSkipToggle() noexcept { return *skipToggle; }
        SafeHyperlinkButton& getLink() noexcept { return *link; }

        int getNumButtons() const noexcept { return buttons.size(); }
        juce::TextButton* getButton (int index) const noexcept { return buttons[index]; }

        // Clicks the answer button registered for the key; false when none is.
        bool triggerShortcut (const juce::KeyPress& key);

    private:
        void addButton (juce::AlertWindow& owner, const juce::String& name, int result, const juce::KeyPress& shortcut);
        void layout (juce::AlertWindow& owner);

        juce::OwnedArray<juce::TextButton> buttons;
        std::unique_ptr<juce::ToggleButton> skipToggle;
        std::unique_ptr<SafeHyperlinkButton> link;
        juce::Array<juce::Component*> stackedComponents;
        bool required = false;
        bool skipTicked = false;

        JUCE_DECLARE_NON_COPYABLE (UpdateComponent)
    };

    // releaseNotes may hold the two characters backslash and n for a line break. Everything is
    // shown as plain text, at most maximumNotesLength characters of it.
    UpdateDialog (const juce::String& currentVersion, const juce::String& releaseNotes, const juce::String& infoAddress,
                  bool required, bool skipTicked, platform::WebBrowser* browser = nullptr);

    UpdateComponent& getContent() noexcept { return *content; }

    // The release notes as shown, above the content.
    WrappedTextView& getNotes() noexcept { return *notes; }

    // Notes are cut after this many characters, and the cut is marked: a few paragraphs, which
    // show whole in any of the UI languages.
    static constexpr int maximumNotesLength = 350;
    static constexpr const char* cutMark = "\xe2\x80\xa6"; // an ellipsis

    // The notes' width lies within these bounds; beyond this height they scroll (lines as short
    // as they come), which keeps the dialog within the main window's smallest content, so it
    // fits wherever the window does.
    static constexpr int minimumNotesWidth = 360;
    static constexpr int maximumNotesWidth = 560;
    static constexpr int maximumNotesHeight = 360;

    // Runs the modal loop until it ends with one of the two answers.
    int runUntilAnswered();

    // Escape and Return answer whatever has the keyboard focus.
    bool keyPressed (const juce::KeyPress& key) override;

private:
    // The release notes with each backslash-n as a line break, cut after maximumNotesLength
    // characters (never inside one) with cutMark appended.
    static juce::String notesAsShown (const juce::String& releaseNotes);

    // Wide enough to keep a long text in lines of a comfortable length.
    static int notesWidthFor (const juce::String& notes, const juce::Font& font);

    WrappedTextView* notes = nullptr;
    UpdateComponent* content = nullptr;

    JUCE_DECLARE_NON_COPYABLE (UpdateDialog)
};

} // namespace ambrel
