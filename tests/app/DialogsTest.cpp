// The About, acknowledgements and update dialogs and the alert boxes: their keys, their layout,
// and their pictures in English, Japanese and Chinese (build/screenshots/dialog-<name>-<lang>.png).
#include "platform/WebBrowser.h"
#include "services/LocalisationManager.h"
#include "ui/AboutDialog.h"
#include "ui/OSSCreditsDialog.h"
#include "ui/SafeHyperlinkButton.h"
#include "ui/UpdateDialog.h"
#include "ui/WrappedTextView.h"
#include "ui/WindowSizes.h"

#include "tests/support/UpdateDialogNotes.h"
#include "tests/support/WidgetPictures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using ambrel::AboutDialog;
using ambrel::OSSCreditsDialog;
using ambrel::UpdateDialog;

namespace
{
// Runs the dialog's modal loop while the keys arrive one by one as the desktop delivers them;
// once each key's effects have run, notes whether the dialog is still open.
int pressWhileModal (juce::Component& dialog, std::vector<int> keys, std::vector<bool>& openAfter)
{
    std::function<void (size_t)> press = [&] (size_t index)
    {
        if (index == keys.size())
            return;

        dialog.getPeer()->handleKeyPress (juce::KeyPress (keys[index]));
        juce::MessageManager::callAsync (
            [&, index]
            {
                openAfter.push_back (dialog.isCurrentlyModal());
                press (index + 1);
            });
    };

    juce::MessageManager::callAsync ([&] { press (0); });
    return dialog.runModalLoop();
}

// Installs a language's table and the skin's look-and-feel, with the UI typeface the application
// would pick on this machine, for the test.
class ScopedLanguage
{
public:
    explicit ScopedLanguage (const juce::String& language)
        : table (language)
    {
    }

    juce::String face() { return skin.lookAndFeel.getTypefaceForFont (juce::Font())->getName(); }

private:
    testsupport::ScopedUILanguage table;
    testsupport::ScopedSkinLookAndFeel skin;
};

// Writes the picture and checks it shows the dialog: some variety of colours, and the title. The
// window keeps its title and message in one label for screen readers, over the area where it
// draws them, the title first: that label starts with the translated title and lies inside the
// picture, which is not one colour where the label lies above the rest of the window's content.
void savePicture (juce::AlertWindow& dialog, const char* titleKey, const juce::String& name)
{
    SCOPED_TRACE (name);
    const auto image = dialog.createComponentSnapshot (dialog.getLocalBounds());
    testsupport::saveImage (image, name);

    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 2)
        for (int x = 0; x < image.getWidth(); x += 2)
            colours.insert (image.getPixelAt (x, y).getARGB());
    EXPECT_GT (colours.size(), 8u);

    const auto title = TRANS (titleKey);
    EXPECT_NE (title, titleKey) << "no translation";
    EXPECT_EQ (dialog.getName(), title);

    const juce::Label* label = nullptr;
    for (auto* child : dialog.getChildren())
        if (auto* text = dynamic_cast<const juce::Label*> (child);
            text != nullptr && text->getText().startsWith (title))
            label = text;
    ASSERT_NE (label, nullptr) << "no label holds the title " << title;
    EXPECT_TRUE (image.getBounds().contains (label->getBounds())) << label->getBounds().toString();

    // Where the window draws its texts: the label's area above everything else the window holds.
    int below = image.getHeight();
    for (auto* child : dialog.getChildren())
        if (child != label && child->isVisible())
            below = juce::jmin (below, child->getY());
    const auto texts = label->getBounds().withBottom (below).getIntersection (image.getBounds());
    ASSERT_FALSE (texts.isEmpty()) << label->getBounds().toString() << " above " << below;
    EXPECT_FALSE (testsupport::isOneFlatColour (image.getClippedImage (texts))) << "no title drawn";
}

// Release notes as long as the dialog shows and longer, in the languages of the update server's
// entries: prose of whole sentences, one paragraph break.
juce::String longNotesIn (const juce::String& language)
{
    const char* sentences = language == "ja"
                                ? "\xe8\xb5\xb7\xe5\x8b\x95\xe3\x81\x8c\xe9\x80\x9f\xe3\x81\x8f\xe3\x81\xaa\xe3\x82\x8a\xe3\x80\x81"
                                  "\xe3\x83\xac\xe3\x83\x99\xe3\x83\xab\xe3\x83\xa1\xe3\x83\xbc\xe3\x82\xbf\xe3\x83\xbc\xe3\x81\x8c"
                                  "\xe8\xa6\x8b\xe3\x82\x84\xe3\x81\x99\xe3\x81\x8f\xe3\x81\xaa\xe3\x82\x8a\xe3\x81\xbe\xe3\x81\x97"
                                  "\xe3\x81\x9f\xe3\x80\x82JACK \xe3\x83\x87\xe3\x83\x90\xe3\x82\xa4\xe3\x82\xb9\xe3\x81\xae"
                                  "\xe4\xb8\x8d\xe5\x85\xb7\xe5\x90\x88\xe3\x82\x92\xe4\xbf\xae\xe6\xad\xa3\xe3\x81\x97\xe3\x81\xbe"
                                  "\xe3\x81\x97\xe3\x81\x9f\xe3\x80\x82"
                            : language == "zh"
                                ? "\xe5\x90\xaf\xe5\x8a\xa8\xe6\x9b\xb4\xe5\xbf\xab\xef\xbc\x8c\xe7\x94\xb5\xe5\xb9\xb3"
                                  "\xe8\xa1\xa8\xe6\x9b\xb4\xe6\xb8\x85\xe6\x99\xb0\xe3\x80\x82\xe4\xbf\xae\xe5\xa4\x8d\xe4\xba\x86"
                                  " JACK \xe8\xae\xbe\xe5\xa4\x87\xe7\x9a\x84\xe9\x97\xae\xe9\xa2\x98\xe3\x80\x82"
                                : "Faster start-up and clearer level meters. Fixes for JACK devices that come and go. ";

    juce::String notes;
    while (notes.length() <= UpdateDialog::maximumNotesLength)
    {
        notes << juce::String::fromUTF8 (sentences);
        if (notes.length() > UpdateDialog::maximumNotesLength / 2 && ! notes.contains ("\\n"))
            notes << "\\n";
    }
    return notes;
}

void renderDialogs (const juce::String& language, const juce::String& notes)
{
    ScopedLanguage scoped (language);
    SCOPED_TRACE (scoped.face());
    platform::LinuxWebBrowser browser ([] (const juce::StringArray&) { return true; });

    {
        AboutDialog about;
        savePicture (about, "AboutDlg_Title", "dialog-about-" + language);
    }
    {
        OSSCreditsDialog credits;
        savePicture (credits, "CreditDlg_Title", "dialog-credits-" + language);
    }
    {
        UpdateDialog required ("1.3.0", notes, "https://example.com/info", true, true, &browser);
        savePicture (required, "VerChk_Title", "dialog-update-required-" + language);
    }
    {
        UpdateDialog skippable ("1.3.0", notes, "https://example.com/info", false, false, &browser);
        savePicture (skippable, "VerChk_Title", "dialog-update-skippable-" + language);
    }
    {
        juce::String longNotes;
        while (longNotes.length() <= UpdateDialog::maximumNotesLength)
            longNotes << notes << "\\n";
        UpdateDialog cut ("1.3.0", longNotes, "https://example.com/info", false, false, &browser);
        savePicture (cut, "VerChk_Title", "dialog-update-cut-" + language);
    }
    {
        UpdateDialog whole ("1.3.0", longNotesIn (language), "https://example.com/info", false, false, &browser);
        savePicture (whole, "VerChk_Title", "dialog-update-notes-" + language);
    }

    // The boxes the application shows: a warning, and a notice.
    {
        juce::AlertWindow warning (TRANS ("Link_CanNotOpen"),
                                   TRANS ("Link_NoOpener") + "\nhttps://www.example.org/user-guide/",
                                   juce::MessageBoxIconType::WarningIcon);
        warning.addButton (TRANS ("General_OK"), 1);
        savePicture (warning, "Link_CanNotOpen", "dialog-alert-warning-" + language);
    }
    {
        juce::AlertWindow notice (TRANS ("VerChk_Title"), TRANS ("VerChk_NoUpdateAddress"),
                                  juce::MessageBoxIconType::InfoIcon);
        notice.addButton (TRANS ("General_OK"), 1);
        savePicture (notice, "VerChk_Title", "dialog-alert-info-" + language);
    }
}
} // namespace

TEST (AboutDialog, ClosesWithReturnButNotEscapeAndOpensOnce)
{
    AboutDialog dialog;
    EXPECT_TRUE (AboutDialog::isShowing());

    // A request while one exists returns at once.
    ambrel::showAboutDialog();

    std::vector<bool> openAfter;
    EXPECT_EQ (pressWhileModal (dialog, { juce::KeyPress::escapeKey, juce::KeyPress::returnKey }, openAfter), 1);
    EXPECT_EQ (openAfter, (std::vector<bool> { true, false }));
}

TEST (AboutDialog, ShowsTheVersionLineInEveryLanguageAndAllItsItemsWithoutScrolling)
{
    for (const char* language : { "en", "ja", "zh" })
    {
        LocalisationManager::getInstance()->setLanguage (language);
        EXPECT_EQ (AboutDialog::AboutComponent::getVersionLine(), "Version 1.2.0 DA Vazid");
    }
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    // Icon, three lines, the badge after a wider gap, the trademark line: the box is as high as
    // all of them, so the badge and the trademark line show without scrolling.
    AboutDialog::AboutComponent about;
    EXPECT_EQ (about.getBounds(), juce::Rectangle<int> (0, 0, 352, 256));

    auto& content = about.getContent();
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 0, 342, 256));
    std::vector<int> tops;
    for (auto* item : content.getChildren())
    {
        const auto area = item->getBoundsInParent();
        tops.push_back (area.getY());
        EXPECT_TRUE (about.getViewport().getViewArea().contains (area)) << area.toString();
    }
    EXPECT_EQ (tops, (std::vector<int> { 0, 68, 90, 112, 166, 234 }));
    EXPECT_FALSE (about.getViewport().canScrollVertically());
}

TEST (OSSCreditsDialog, HoldsTheNoticesReadOnlyAndClosesWithReturn)
{
    OSSCreditsDialog dialog;
    auto& text = dialog.getContent();
    const auto notices = text.getText();

    EXPECT_TRUE (notices.startsWith ("This software includes the following open source libraries and fonts."));
    EXPECT_TRUE (notices.containsOnly (juce::String::charToString (' ') + "\n\t" +
                                       []
                                       {
                                           juce::String printable;
                                           for (char c = 33; c < 127; ++c)
                                               printable += c;
                                           return printable;
                                       }()));
    for (const char* part : { "JUCE", "GNU General Public License", "picojson", "BSD", "libmurmurhash", "public domain",
                              "SIL OPEN FONT LICENSE Version 1.1", "IPAGothic", "DejaVu" })
        EXPECT_TRUE (notices.contains (part)) << part;

    EXPECT_TRUE (text.isReadOnly());
    EXPECT_FALSE (text.getWantsKeyboardFocus());
    EXPECT_EQ (text.getBounds().getWidth(), 700);
    EXPECT_GT (text.getTextHeight(), text.getHeight()); // scrolls

    std::vector<bool> openAfter;
    EXPECT_EQ (pressWhileModal (dialog, { juce::KeyPress::returnKey }, openAfter), 1);
    EXPECT_EQ (openAfter, std::vector<bool> { false });
}

TEST (UpdateDialog, LaysOutTheLinkSwitchAndAnswersAndLocksTheSwitchWhenRequired)
{
    struct Case
    {
        bool required, skipTicked;
        bool expectTicked, expectEnabled;
    };

    for (const auto& c : { Case { false, false, false, true }, Case { false, true, true, true },
                           Case { true, true, false, false }, Case { true, false, false, false } })
    {
        UpdateDialog dialog ("1.3.0", "notes", "https://example.com/info", c.required, c.skipTicked);
        auto& content = dialog.getContent();
        auto& toggle = content.getSkipToggle();
        EXPECT_EQ (content.isSkipTicked(), c.expectTicked);
        EXPECT_EQ (toggle.isEnabled(), c.expectEnabled);
        EXPECT_NEAR (toggle.getAlpha(), c.required ? 0.25f : 1.0f, 0.01f);

        // The link above the switch at the left; the answers in one row near the bottom, centred.
        auto& link = content.getLink();
        EXPECT_EQ (link.getPosition(), juce::Point<int> (16, 0));
        EXPECT_EQ (link.getHeight(), 22);
        EXPECT_EQ (toggle.getPosition(), juce::Point<int> (16, 32));

        ASSERT_EQ (content.getNumButtons(), 2);
        auto* cancel = content.getButton (0);
        auto* proceed = content.getButton (1);
        EXPECT_EQ (cancel->getButtonText(), TRANS ("VerChk_Cancel"));
        EXPECT_EQ (proceed->getButtonText(), TRANS ("VerChk_Proceed"));
        EXPECT_EQ (cancel->getBottom(), juce::roundToInt (0.95 * content.getHeight()));
        EXPECT_EQ (proceed->getX(), cancel->getRight() + 16);
        EXPECT_EQ (content.getHeight(), cancel->getHeight() + 16 + (22 + 8) + (toggle.getHeight() + 8));
        EXPECT_NEAR (cancel->getX(), content.getWidth() - proceed->getRight(), 1);
        EXPECT_TRUE (content.getLocalBounds().contains (proceed->getBounds()));
    }
}

TEST (UpdateDialog, NamesTheNewVersionInItsMessage)
{
    testsupport::ScopedUILanguage english ("en");
    UpdateDialog dialog ("1.3.0", "notes", "https://example.com/info", false, false);

    // The window's message, as it is read out and drawn: title, then the text with the version.
    juce::String message;
    for (auto* child : dialog.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            message << label->getText();
    EXPECT_TRUE (message.contains ("Version 1.3.0 available")) << message;
}

// Notes longer than the dialog shows are cut after whole characters, however many bytes each
// takes, and marked; shorter ones are shown whole. Backslash-n counts as the one line break it
// becomes.
TEST (UpdateDialog, ShowsAtMostABoundedTextOfWholeCharacters)
{
    constexpr int most = UpdateDialog::maximumNotesLength;
    static_assert (most % 3 == 2, "the three-character unit below is cut after its four-byte character");
    const auto mark = juce::String::fromUTF8 (UpdateDialog::cutMark);
    const auto repeated = [] (const char* unit, int times)
    {
        std::string text;
        for (int i = 0; i < times; ++i)
            text += unit;
        return juce::String::fromUTF8 (text.data(), (int) text.size());
    };

    // Units of characters of one to four bytes, mixed so that a count of bytes lands inside one.
    struct Case
    {
        const char* unit;
        int times;
        int shownUnits;        // of the unit before the mark; all of them: no mark
        const char* tail = ""; // shown after those units, before the mark
    };

    const Case cases[] {
        { "a", most, most },
        { "a", most + 1, most },
        { "\xc3\xa9\xe3\x81\x82", most / 2, most / 2 },
        { "\xc3\xa9\xe3\x81\x82", most / 2 + 1, most / 2 },
        { "a\xf0\x9f\x98\x80\xe3\x81\x82", most, most / 3, "a\xf0\x9f\x98\x80" },
        { "x\\n", most / 2 + 1, most / 2 },
        // A megabyte in one unbroken run, and one of line breaks, as no real notes are.
        { "\xe3\x81\x82", 350000, most },
        { "\\n", 500000, most },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::fromUTF8 (c.unit).quoted() + " x " + juce::String (c.times));
        UpdateDialog dialog ("1.3.0", repeated (c.unit, c.times), "https://example.com/info", false, false);

        const auto shown = testsupport::notesTextOf (dialog);

        const auto expected = (repeated (c.unit, c.shownUnits) + juce::String::fromUTF8 (c.tail)).replace ("\\n", "\n");
        EXPECT_EQ (shown, c.shownUnits == c.times ? expected : expected + mark);
    }
}

// The dialog grows with its notes: cut, the notes that make it tallest, lines as short as they
// come, leave it no taller than the main window's smallest content and its answers inside it.
// Notes in any language, cut where they are, show whole: every character on a line that fits the
// notes' width, every line inside the dialog above its answers, drawn there, nothing to scroll.
TEST (UpdateDialog, ShowsLongNotesInEveryLanguageWholeWithoutScrolling)
{
    for (const char* language : { "en", "ja", "zh" })
    {
        SCOPED_TRACE (language);
        ScopedLanguage scoped (language);
        UpdateDialog dialog ("1.3.0", longNotesIn (language), "https://example.com/info", false, false);
        auto& notes = dialog.getNotes();
        const auto text = notes.getText();
        ASSERT_EQ (text.length(), UpdateDialog::maximumNotesLength + 1);

        // The lines hold the text in order, each character once; only line breaks lie between.
        const auto& lines = notes.getLines();
        ASSERT_FALSE (lines.isEmpty());
        int next = 0;
        for (const auto& line : lines)
        {
            if (line.getStart() != next)
            {
                EXPECT_EQ (line.getStart(), next + 1);
                EXPECT_EQ (text[next], '\n') << next;
            }
            next = line.getEnd();
            EXPECT_LE (ambrel::WrappedTextView::widthOf (text, notes.getFont(), line),
                       (float) notes.getTextArea().getWidth());
        }
        EXPECT_EQ (next, text.length());

        EXPECT_FALSE (notes.canScrollVertically());
        EXPECT_EQ (notes.getHeight(), lines.size() * notes.getLineHeight());
        EXPECT_TRUE (dialog.getLocalBounds().contains (notes.getBounds())) << notes.getBounds().toString();
        EXPECT_LE (notes.getBottom(), dialog.getContent().getY());

        // The last line is drawn where it lies.
        const auto picture = dialog.createComponentSnapshot (dialog.getLocalBounds());
        const auto lastLine = juce::Rectangle<int> (notes.getX(), notes.getBottom() - notes.getLineHeight(),
                                                    notes.getWidth(), notes.getLineHeight());
        EXPECT_FALSE (testsupport::isOneFlatColour (picture.getClippedImage (lastLine)));
    }
}

TEST (UpdateDialog, CutNotesKeepTheDialogWithinTheSmallestWindow)
{
    for (const char* language : { "en", "ja" })
    {
        ScopedLanguage scoped (language);
        for (const char* line :
             { "a\\n", "\xe3\x81\x82\\n", "\xe3\x81\x82\xe3\x81\x82\xe3\x81\x82\\n", "word word\\n" })
        {
            SCOPED_TRACE (juce::String (language) + " " + juce::String::fromUTF8 (line).quoted());
            juce::String notes;
            while (notes.length() <= UpdateDialog::maximumNotesLength * 2)
                notes << juce::String::fromUTF8 (line);

            UpdateDialog dialog ("1.3.0", notes, "https://example.com/info", false, false);
            EXPECT_LE (dialog.getHeight(), getMinimumWindowHeight (juce::Rectangle<int>()));

            // What does not fit scrolls, all of it.
            auto& shown = dialog.getNotes();
            const int textHeight = shown.getLines().size() * shown.getLineHeight();
            EXPECT_EQ (shown.getTextArea().getHeight(), textHeight);
            EXPECT_EQ (shown.canScrollVertically(), textHeight > shown.getHeight());

            auto& content = dialog.getContent();
            for (int i = 0; i < content.getNumButtons(); ++i)
            {
                const auto* button = content.getButton (i);
                EXPECT_TRUE (dialog.getLocalBounds().contains (dialog.getLocalArea (button, button->getLocalBounds())))
                    << button->getButtonText();
            }
        }
    }
}

TEST (AlertBoxes, DrawTheirIconInsideTheBoxLeftOfTheText)
{
    testsupport::ScopedSkinLookAndFeel skin;
    auto& lookAndFeel = skin.lookAndFeel;
    const auto background = lookAndFeel.findColour (juce::AlertWindow::backgroundColourId);

    for (auto type : { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon,
                       juce::MessageBoxIconType::QuestionIcon })
    {
        SCOPED_TRACE ((int) type);
        juce::AlertWindow alert ("Title", "A message of one line.", type);
        alert.addButton ("OK", 1);

        // The box and its icon alone: with no text, whatever differs from the box's fill inside its
        // 2-pixel edge is the icon.
        juce::Image image (juce::Image::ARGB, alert.getWidth(), alert.getHeight(), true);
        {
            juce::Graphics g (image);
            juce::TextLayout noText;
            lookAndFeel.drawAlertBox (g, alert, alert.getLocalBounds(), noText);
        }

        const auto iconArea = ambrel::LookAndFeel_Zephyne::getAlertIconArea (alert.getLocalBounds());
        EXPECT_TRUE (alert.getLocalBounds().reduced (2).contains (iconArea)) << iconArea.toString();
        EXPECT_LE (iconArea.getRight(), 80); // the column the window keeps free of text
        EXPECT_GE (iconArea.getWidth(), 40);

        int iconPixels = 0, strayPixels = 0;
        for (int y = 3; y < image.getHeight() - 3; ++y)
            for (int x = 3; x < image.getWidth() - 3; ++x)
                if (image.getPixelAt (x, y) != background)
                    ++(iconArea.contains (x, y) ? iconPixels : strayPixels);

        EXPECT_GT (iconPixels, iconArea.getWidth() * iconArea.getHeight() / 4);
        EXPECT_EQ (strayPixels, 0);
    }
}

TEST (DialogPictures, English)
{
    renderDialogs ("en", "Faster start-up.\\nClearer level meters.\\nFixes for JACK devices.");
}

TEST (DialogPictures, Chinese)
{
    renderDialogs ("zh", juce::String::fromUTF8 ("启动更快。\\n电平表更清晰。\\n修复了 JACK 设备的问题。"));
}

TEST (DialogPictures, Japanese)
{
    renderDialogs ("ja", juce::String::fromUTF8 ("起動が速くなりました。\\nレベルメーターが見やすくなりました。\\n"
                                                 "JACK デバイスの不具合を修正しました。"));
}
