/*
 * Builds the update dialog from two owned custom components: a wrapped view of the release notes,
 * then an UpdateComponent below it. The UpdateComponent makes its own answer buttons rather than
 * using the alert window's. Each of them ends the modal state of the nearest enclosing AlertWindow
 * with its result. keyPressed sends keys to those buttons first and falls back to the window's
 * handling. runUntilAnswered repeats the modal loop until the result is 0 or 1.
 */
#include "ui/UpdateDialog.h"

#include "ui/SafeHyperlinkButton.h"
#include "ui/WrappedTextView.h"

#include <cmath>

namespace ambrel
{

namespace
{
// spacing separates and frames the button row and indents the stacked rows. stackGap lies between
// stacked rows when they are placed, and stackMargin is reserved for each stacked row in the
// height.
constexpr int linkHeight = 22;
constexpr int spacing = 16;
constexpr int stackGap = 10;
constexpr int stackMargin = 8;
constexpr float disabledAlpha = 0.25f;
}

UpdateDialog::UpdateComponent::UpdateComponent (juce::AlertWindow& owner, const juce::String& infoAddress,
                                                bool isRequired, bool isSkipTicked, platform::WebBrowser* browser)
    : required (isRequired)
    , skipTicked (isSkipTicked)
{
    auto& lf = owner.getLookAndFeel();

    // Keys go to the dialog, which answers Escape and Return whatever was clicked last.
    link = std::make_unique<SafeHyperlinkButton> (TRANS ("VerChk_UpdateInfo"), infoAddress, browser);
    link->setJustificationType (juce::Justification::centredLeft);
    link->setSize (1, linkHeight);
    link->changeWidthToFitText();
    link->setWantsKeyboardFocus (false);
    addAndMakeVisible (*link);
    // Stacked components are laid out from the top in the order they are added here: the link,
    // then the skip switch.
    stackedComponents.add (link.get());

    skipToggle = std::make_unique<juce::ToggleButton> (TRANS ("VerChk_Skip"));
    // It starts unticked and takes the caller's state further down, after the buttons exist.
    skipToggle->setToggleState (false, juce::dontSendNotification);
    skipToggle->setMouseCursor (juce::MouseCursor::PointingHandCursor);
    skipToggle->setSize (1, lf.getAlertWindowButtonHeight());
    lf.changeToggleButtonWidthToFitText (*skipToggle);
    skipToggle->setWantsKeyboardFocus (false);
    addAndMakeVisible (*skipToggle);
    stackedComponents.add (skipToggle.get());

    // The results 0 and 1 are the only ones runUntilAnswered accepts.
    addButton (owner, TRANS ("VerChk_Cancel"), 0, juce::KeyPress (juce::KeyPress::escapeKey));
    addButton (owner, TRANS ("VerChk_Proceed"), 1, juce::KeyPress (juce::KeyPress::returnKey));

    if (skipTicked)
        skipToggle->setToggleState (true, juce::dontSendNotification);

    // This runs after skipTicked is applied, so a required update unticks the switch even when the
    // caller asked for it ticked.
    if (required)
    {
        skipToggle->setToggleState (false, juce::dontSendNotification);
        skipToggle->setEnabled (false);
        skipToggle->setMouseCursor (juce::MouseCursor::NormalCursor);
        skipToggle->setAlpha (disabledAlpha);
    }

    // The layout runs only after both buttons exist, since their widths are settled in addButton.
    layout (owner);
}

UpdateDialog::UpdateComponent::~UpdateComponent() = default;

void UpdateDialog::UpdateComponent::addButton (juce::AlertWindow& owner, const juce::String& name, int result,
                                               const juce::KeyPress& shortcut)
{
    auto* button = buttons.add (std::make_unique<juce::TextButton> (name));
    button->setWantsKeyboardFocus (false);
    button->setMouseClickGrabsKeyboardFocus (false);
    button->setCommandToTrigger (nullptr, result, false);
    button->addShortcut (shortcut);
    // The dialog is looked up at click time, so the button works wherever its parent is placed
    // within an AlertWindow.
    button->onClick = [this, result]
    {
        if (auto* dialog = findParentComponentOfClass<juce::AlertWindow>())
            dialog->exitModalState (result);
    };
    addAndMakeVisible (button);

    auto& lf = owner.getLookAndFeel();
    // The widths of all buttons are set again after each addition, because the look-and-feel is
    // given the whole set and may size each button against the others.
    const auto widths = lf.getWidthsForTextButtons (owner,
                                                    juce::Array<juce::TextButton*> (buttons.begin(), buttons.size()));
    const auto height = lf.getAlertWindowButtonHeight();

    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setSize (widths[i], height);
}

bool UpdateDialog::UpdateComponent::triggerShortcut (const juce::KeyPress& key)
{
    for (auto* button : buttons)
    {
        // The first button registered for the key wins; a key that no button has returns false, so
        // the caller can handle it.
        if (button->isRegisteredForShortcut (key))
        {
            button->triggerClick();
            return true;
        }
    }

    return false;
}

void UpdateDialog::UpdateComponent::layout (juce::AlertWindow& owner)
{
    // Example: two 100-wide buttons give rowWidth 16 + 116 + 116 = 248. The width is the larger of
    // this and the widest stacked row.
    int rowWidth = spacing;
    for (auto* button : buttons)
        rowWidth += button->getWidth() + spacing;

    int width = rowWidth;
    int height = owner.getLookAndFeel().getAlertWindowButtonHeight() + spacing;

    for (auto* c : stackedComponents)
    {
        width = juce::jmax (width, c->getWidth());
        height += c->getHeight() + stackMargin;
    }

    setSize (width, height);

    // This centres the row: at width 300 and rowWidth 248 the first button starts at 26 + 16 = 42.
    int x = (width - rowWidth) / 2 + spacing;
    // The buttons' bottoms sit at 95% of the height, for example 190 of 200.
    const int bottom = juce::roundToInt (0.95 * height);

    for (auto* button : buttons)
    {
        button->setTopLeftPosition (x, bottom - button->getHeight());
        button->toFront (false);
        x = button->getRight() + spacing;
    }

    int y = 0;
    for (auto* c : stackedComponents)
    {
        c->setTopLeftPosition (spacing, y);
        y += c->getHeight() + stackGap;
    }
}

void UpdateDialog::UpdateComponent::paint (juce::Graphics& g)
{
    g.setColour (findColour (juce::AlertWindow::textColourId));
    g.setFont (getLookAndFeel().getAlertWindowFont());
}

UpdateDialog::UpdateDialog (const juce::String& currentVersion, const juce::String& releaseNotes,
                            const juce::String& infoAddress, bool required, bool skipTicked,
                            platform::WebBrowser* browser)
    : SingleAlertWindow (TRANS ("VerChk_Title"), TRANS ("VerChk_Available").replace ("%s", currentVersion),
                         juce::MessageBoxIconType::InfoIcon)
{
    const auto font = getLookAndFeel().getAlertWindowMessageFont();
    // The notes are added first because setContent places each component below the earlier ones.
    // The returned references stay valid while the window lives, as the window owns both
    // components.
    auto shown = std::make_unique<WrappedTextView> (notesAsShown (releaseNotes), font);
    shown->fitTo (notesWidthFor (shown->getText(), font), maximumNotesHeight);
    notes = &setContent (std::move (shown));

    content = &setContent (std::make_unique<UpdateComponent> (*this, infoAddress, required, skipTicked, browser));
}

juce::String UpdateDialog::notesAsShown (const juce::String& releaseNotes)
{
    // Each character shown takes at most two of the notes, so no more are looked at: replacing
    // costs a copy of the text per line break, and counting walks it. Counted and cut in
    // characters, so a multi-byte one stays whole.
    const auto notes = releaseNotes.substring (0, 2 * (maximumNotesLength + 1)).replace ("\\n", "\n");

    // Exactly 350 characters pass unmarked; 351 are cut to 350 plus the mark.
    if (notes.length() <= maximumNotesLength)
        return notes;

    return notes.substring (0, maximumNotesLength) + juce::String::fromUTF8 (cutMark);
}

int UpdateDialog::notesWidthFor (const juce::String& notes, const juce::Font& font)
{
    // About twice as wide as the text would stand high in one square block, as the framework
    // shapes its own text blocks, within bounds that keep lines easy to read.
    const auto balanced = 1.6 * std::sqrt (font.getHeight() * font.getStringWidthFloat (notes));
    return juce::jlimit (minimumNotesWidth, maximumNotesWidth, juce::roundToInt (balanced));
}

int UpdateDialog::runUntilAnswered()
{
    for (;;)
    {
        const int result = runModalLoop();

        // Any other result starts the modal loop again.
        if (result == 0 || result == 1)
            return result;
    }
}

bool UpdateDialog::keyPressed (const juce::KeyPress& key)
{
    // Escape and Return reach the answer buttons before the window's own key handling sees them.
    if (content->triggerShortcut (key))
        return true;

    return juce::AlertWindow::keyPressed (key);
}

} // namespace ambrel
