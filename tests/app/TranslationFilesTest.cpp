/*
 * Checks the translation tables built into the application, one per entry of languages. loadTable
 * gives every test the same case-insensitive table from a named resource. Each table must name its
 * own language and hold the application's keys, plus only the help-page addresses the build
 * supplied. The tests also check that Chinese matches English, that placeholders survive and that
 * addresses are real. The last test runs the table generator directly and checks how it fills in a
 * build's addresses for every language and which arguments it rejects.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "platform/WebBrowser.h"

#include "BinaryData.h"

#include <iterator>
#include <memory>

namespace
{
// Every text key the application looks up, group by group.
const char* const allKeys[] = {
    "General_AppName",
    "General_Copyright",
    "General_OK",
    "General_Cancel",
    "General_None",
    "General_Close",
    "General_Target",
    "General_Narrator",
    "General_PoweredByZephyne",
    "Link_Zephyne",
    "Link_EULA",
    "Link_PrivacyPolicy",
    "Link_GuidelineUsingCharacters",
    "Link_UserGuide",
    "Link_CanNotOpen",
    "Link_NoOpener",
    "MENUw_File",
    "MENUw_Help",
    "MENUw_CheckUpdate",
    "MENUw_ExitApp",
    "MENUw_AboutApp",
    "MENUc_Acknowledgements",
    "MainUI_AUXInput",
    "MainUI_Ducking",
    "MainUI_DuckingOff",
    "MainUI_DuckingWeak",
    "MainUI_DuckingStrong",
    "MainUI_MixLevel",
    "MainUI_NoiseGate",
    "MainUI_Output",
    "MainUI_Space",
    "MainUI_VoiceInput",
    "MainUI_VoiceConversionModel",
    "VoiceModel_NoTarget",
    "VoiceModel_NoTargetSelection",
    "VoiceModel_NoPupack",
    "VoiceModel_NoPupackSelection",
    "AUXInput_NoInputRouting",
    "MSG_UnsupportedSampleRate",
    "MSG_NoVoiceInputRouting",
    "MSG_NoInputDevice",
    "MSG_NoOutputDevice",
    "MSG_Recording",
    "MSG_Deprecated",
    "MSG_DeprecatedSystem",
    "MSG_StartupError",
    "MSG_ScreenSizeTooSmall",
    "MSG_LaunchingOldVersion",
    "MSG_ConfirmToResetPreferences",
    "MSG_QuitParlune",
    "MSG_ResetAndGo",
    "SettingUI_Title",
    "SettingUI_AudioDevice",
    "SettingUI_Pupack",
    "SettingUI_OSCReceiver",
    "SettingUI_Recorder",
    "AudioDevice_ControlPanel",
    "AudioDevice_Reset",
    "AudioDevice_Test",
    "AudioDevice_Type",
    "AudioDevice_Device",
    "AudioDevice_Output",
    "AudioDevice_ActiveOutputChannels",
    "AudioDevice_NoOutputChannels",
    "AudioDevice_Input",
    "AudioDevice_ActiveInputChannels",
    "AudioDevice_NoInputChannels",
    "AudioDevice_SampleRate",
    "AudioDevice_BufferSize",
    "AudioRouting_InputChannels",
    "AudioRouting_Voice",
    "AudioRouting_AUXLeft",
    "AudioRouting_AUXRight",
    "AudioRouting_AUXStereo",
    "AudioRouting_AUX",
    "AudioRouting_DeviceFail",
    "Pupack_Order",
    "Pupack_FilePath",
    "Pupack_Version",
    "Pupack_FormatVersion",
    "Pupack_Identifier",
    "Pupack_TargetIdentifier",
    "Pupack_NarratorIdentifier",
    "Pupack_Title",
    "Pupack_Description",
    "Pupack_Pitch",
    "Pupack_Gain",
    "Pupack_InstallType",
    "Pupack_Bundle",
    "Pupack_Append",
    "Pupack_Path",
    "Pupack_Uninstall",
    "Pupack_DropArea",
    "Pupack_Install",
    "Pupack_Msg_CanNotUninstall",
    "Pupack_Msg_ItIsBundled",
    "Pupack_Msg_CanNotInstall",
    "Pupack_Msg_FileHasError",
    "OSC_ListenPort",
    "OSC_BindAddress",
    "OSC_Connect",
    "OSC_Connected",
    "OSC_ErrTitle_UDPConnection",
    "OSC_ErrMsg_UDPConnection",
    "Recording_SaveDirectory",
    "Recording_Browse",
    "Recording_DlgTitle_SettingSaveDirectory",
    "Recording_OutputFileName",
    "Recording_ErrTitle_CanNotStart",
    "Recording_ErrMsg_CanNotStart",
    "Recording_ErrTitle_Stopped",
    "Recording_ErrMsg_Stopped",
    "YOUR COMPANY NAME",
    "Show advanced settings...",
    "No MIDI inputs available",
    "Active MIDI inputs:",
    "MIDI Output:",
    "VerChk_Title",
    "VerChk_Available",
    "VerChk_UpdateInfo",
    "VerChk_Skip",
    "VerChk_Cancel",
    "VerChk_Proceed",
    "VerChk_Error",
    "VerChk_NetworkError",
    "VerChk_InformationError",
    "VerChk_UpToDate",
    "VerChk_NoUpdateAddress",
    "AboutDlg_Title",
    "CreditDlg_Title",
};

// The help pages' addresses: the build's, where it was given any (PARLUNE_HELP_ADDRESSES).
const char* const addressKeys[] = { "URL_Zephyne", "URL_EULA", "URL_PrivacyPolicy", "URL_GuidelineUsingCharacters",
                                    "URL_UserGuideWinECStore" };

// Each code is both the resource prefix and the language name and country code that the table must
// declare.
const char* const languages[] = { "en", "ja", "zh" };

std::unique_ptr<juce::LocalisedStrings> loadTable (const juce::String& language)
{
    int size = 0;
    // The resource name is the code plus "_tra", so "ja" looks up "ja_tra"; size receives the byte
    // count that fromUTF8 needs below.
    const char* data = BinaryData::getNamedResource ((language + "_tra").toRawUTF8(), size);
    // A missing resource yields null, so the tests' ASSERT_NE stops that language before any
    // dereference.
    if (data == nullptr)
        return nullptr;
    // The true argument makes key lookup ignore case, which the "menuw_file" check relies on.
    return std::make_unique<juce::LocalisedStrings> (juce::String::fromUTF8 (data, size), true);
}
} // namespace

TEST (TranslationFiles, DeclareTheirLanguage)
{
    for (const char* language : languages)
    {
        SCOPED_TRACE (language);
        auto table = loadTable (language);
        ASSERT_NE (table, nullptr);
        EXPECT_EQ (table->getLanguageName(), language);
        // The country codes must be exactly one entry equal to the language code, so "ja" expects
        // just {"ja"}.
        EXPECT_EQ (table->getCountryCodes(), juce::StringArray (language));
    }
}

TEST (TranslationFiles, EveryKeyHasATextInEveryFile)
{
    for (const char* language : languages)
    {
        SCOPED_TRACE (language);
        auto table = loadTable (language);
        ASSERT_NE (table, nullptr);
        const auto& mappings = table->getMappings();
        for (const char* key : allKeys)
        {
            SCOPED_TRACE (key);
            EXPECT_TRUE (mappings.containsKey (key));
            // With an empty fallback, a key that is present but maps to an empty text also fails
            // here.
            EXPECT_TRUE (table->translate (key, {}).isNotEmpty());
        }
        // Nothing beyond the keys in use; in particular these labels stay untranslated.
        int addresses = 0;
        // Address keys are optional because a build may supply none, so the test counts only those
        // present.
        for (const char* key : addressKeys)
            addresses += mappings.containsKey (key) ? 1 : 0;
        // For example, a build that supplied two addresses must give std::size (allKeys) + 2
        // mappings; any further key fails.
        EXPECT_EQ (mappings.size(), (int) std::size (allKeys) + addresses);
        for (const char* untranslated : { "Offset Gain", "GV Coefficient", "No Input Device" })
            EXPECT_FALSE (mappings.containsKey (untranslated)) << untranslated;
    }
}

TEST (TranslationFiles, EnglishTextsAsTheApplicationShowsThem)
{
    auto en = loadTable ("en");
    ASSERT_NE (en, nullptr);
    const std::pair<const char*, const char*> cases[] = {
        { "MENUw_File", "FIle" },
        { "SettingUI_OSCReceiver", "OSC Reciever Settings" },
        { "MSG_Deprecated", "Not recommended system environment " },
        { "General_None", "none" },
        { "General_Cancel", "Cancel" },
        { "MSG_UnsupportedSampleRate", "Supported sample rate is 44100Hz only, please setup." },
        { "Pupack_Msg_CanNotInstall", "Can not install the Voice Conversion Model file" },
        { "OSC_Connected", "Disconnect" },
        { "VerChk_Available", "Version %s available" },
        { "AudioRouting_Voice", "---> Voice (Required)" },
        { "MSG_ResetAndGo", "Reset, and Launch" },
        { "Show advanced settings...", "Show advanced settings..." },
    };
    // Texts are compared character for character, with their spelling, case and trailing space
    // exactly as listed.
    for (const auto& [key, text] : cases)
        EXPECT_EQ (en->translate (key), juce::String::fromUTF8 (text)) << key;

    // Keys are looked up ignoring case.
    EXPECT_EQ (en->translate ("menuw_file"), "FIle");
}

TEST (TranslationFiles, ChineseHoldsEnglishAndNoAddressIsAPlaceholder)
{
    auto en = loadTable ("en");
    auto ja = loadTable ("ja");
    auto zh = loadTable ("zh");
    ASSERT_TRUE (en != nullptr && ja != nullptr && zh != nullptr);

    for (const char* key : allKeys)
    {
        SCOPED_TRACE (key);
        // Every key's Chinese text must equal the English one.
        EXPECT_EQ (zh->translate (key), en->translate (key));
    }

    // No address of a host that is only a placeholder: a page is the build's real one or none.
    for (auto* table : { en.get(), ja.get(), zh.get() })
        for (const char* key : addressKeys)
        {
            // An empty result means the build gave no address for that page, so there is nothing
            // to check.
            const auto address = table->translate (key, {});
            if (address.isEmpty())
                continue;

            EXPECT_TRUE (platform::isAllowedWebAddress (address)) << key;
            // Only the host part is searched for placeholder fragments, so a path containing one
            // of these words does not fail.
            const auto host = juce::URL (address).getDomain();
            for (const char* placeholder : { "example", ".invalid", ".test", "localhost" })
                EXPECT_FALSE (host.contains (placeholder)) << key << " " << address;
        }

    // Placeholders filled in by the code survive translation.
    for (const char* key : allKeys)
        if (en->translate (key).contains ("%s"))
        {
            // Only the Japanese table is checked for "%s" here; the Chinese one already equals
            // English.
            EXPECT_TRUE (ja->translate (key).contains ("%s")) << key;
        }

    // The Japanese file is a translation, not a copy.
    for (const char* key : { "General_Cancel", "MainUI_Output", "MSG_Recording", "SettingUI_Title" })
        EXPECT_NE (ja->translate (key), en->translate (key)) << key;
}

TEST (TranslationFiles, TheBuildsHelpAddressesGoIntoEveryLanguage)
{
    const auto output = juce::File::createTempFile ("translations");
    // The generator comes from the build tree and its input from the source tree, as both
    // directories are compiled in.
    const auto generator = juce::File (PARLUNE_BINARY_DIR).getChildFile ("tools/parlune_translations");
    const auto texts = juce::File (PARLUNE_SOURCE_DIR).getChildFile ("tools/translations/texts.tsv");

    // Returns the generator's exit code, or -1 if it cannot start or has not finished within 60
    // seconds.
    const auto generate = [&] (const juce::StringArray& addresses)
    {
        juce::StringArray arguments { generator.getFullPathName(), texts.getFullPathName(), output.getFullPathName() };
        arguments.addArray (addresses);
        juce::ChildProcess process;
        if (! process.start (arguments, juce::ChildProcess::wantStdErr))
            return -1;
        // The child's output is read to its end before the wait begins.
        process.readAllProcessOutput();
        return process.waitForProcessToFinish (60000) ? (int) process.getExitCode() : -1;
    };

    // "{lang}" is replaced per language, so "en" must give the address with "/en/eula/" in place
    // of "/{lang}/eula/".
    ASSERT_EQ (generate ({ "URL_EULA=https://www.parlune.org/{lang}/eula/" }), 0);
    for (const char* language : languages)
    {
        // The generator writes one "<code>.tra" table per language under the output path.
        const juce::LocalisedStrings table (output.getChildFile (juce::String (language) + ".tra"), true);
        EXPECT_EQ (table.translate ("URL_EULA", {}), "https://www.parlune.org/" + juce::String (language) + "/eula/");
        // Keys that got no argument stay empty in every language.
        EXPECT_EQ (table.translate ("URL_Zephyne", {}), juce::String()); // still none
    }

    // Only the addresses' keys, each in KEY=ADDRESS form.
    EXPECT_NE (generate ({ "General_OK=https://www.parlune.org/" }), 0);
    // An argument without "=ADDRESS" must also make the generator fail.
    EXPECT_NE (generate ({ "URL_EULA" }), 0);
    // The output is removed recursively because the generator filled it with one table per
    // language.
    output.deleteRecursively();
}
