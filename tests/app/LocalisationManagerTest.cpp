/*
 * Tests how translation tables are loaded from a resource table and installed as the framework's
 * current string mappings. FakeResources lays out six resources, logs each name that is fetched,
 * and answers a missing name with a null pointer and size 0. The manager fetches only the
 * translation entries, in table order, and keeps one table per entry. setLanguage installs a copy
 * of the chosen table globally. TearDown clears that global state so one test's language cannot
 * leak into the next.
 */
#include <gtest/gtest.h>

#include "services/LocalisationManager.h"

#include <map>
#include <string>

namespace
{

// The English text keeps a trailing space and escaped quotes, so the tests can check that parsing
// leaves both intact.
const char* const enText = R"(// Parlune translation file v1.23, test copy
language: en
countries: en

// GROUP: MENUw
"MENUw_File" = "FIle"
"MENUw_Help" = "Help"

// GROUP: MSG
"MSG_Deprecated" = "Not recommended system environment "
"MSG_Quote" = "say \"hi\""
)";

const char* const jaText = R"(// Parlune translation file v1.23, test copy
language: ja
countries: ja

// GROUP: MENUw
"MENUw_File" = "ファイル"
"MENUw_Help" = "ヘルプ"
)";

// Only the Chinese table has the URL_UserGuide key, so a lookup of it shows which table is
// installed.
const char* const zhText = R"(// Parlune translation file v1.23, test copy
language: zh
countries: zh

// GROUP: MENUw
"MENUw_File" = "FIle"
"URL_UserGuide" = "https://example.org/zh/guide"
)";

// A resource table laid out like the embedded one: images first, translations, then the rest.
struct FakeResources
{
    // The three arrays line up by index; count in table() must match their length of six.
    const char* resourceNames[6] { "app_logo_png", "en_tra", "ja_tra", "zh_tra", "reverb_xml", "zz_ppc" };
    const char* fileNames[6] { "app_logo.png", "en.tra", "ja.tra", "zh.tra", "reverb.xml", "zz.ppc" };
    std::map<std::string, std::string> contents {
        { "app_logo_png", "\x89PNG" },
        { "en_tra", enText },
        { "ja_tra", jaText },
        { "zh_tra", zhText },
        { "reverb_xml", "<?xml version=\"1.0\"?><PROGRAMS/>" },
        { "zz_ppc", "ustar" },
    };
    std::vector<std::string> requested;

    // The fetch lambda captures this, so the returned table can only be used while this
    // FakeResources lives.
    ResourceTable table()
    {
        ResourceTable t;
        t.resourceNames = resourceNames;
        t.fileNames = fileNames;
        t.count = 6;
        t.getNamedResource = [this] (const char* name, int& size) -> const char*
        {
            requested.push_back (name);
            auto found = contents.find (name);
            if (found == contents.end())
            {
                size = 0;
                return nullptr;
            }
            size = (int) found->second.size();
            return found->second.data();
        };
        return t;
    }
};

class LocalisationManagerTest : public ::testing::Test
{
protected:
    FakeResources resources;

    // The current mappings are process-wide in the framework, so they must be reset after each
    // test.
    void TearDown() override { juce::LocalisedStrings::setCurrentMappings (nullptr); }
};

TEST_F (LocalisationManagerTest, LoadsOnlyTranslationFilesInTableOrder)
{
    LocalisationManager manager (resources.table());

    EXPECT_EQ (resources.requested, (std::vector<std::string> { "en_tra", "ja_tra", "zh_tra" }));
    ASSERT_EQ (manager.getTranslations().size(), 3);
    EXPECT_EQ (manager.getTranslations()[0]->getCountryCodes(), juce::StringArray ("en"));
    EXPECT_EQ (manager.getTranslations()[1]->getCountryCodes(), juce::StringArray ("ja"));
    EXPECT_EQ (manager.getTranslations()[2]->getCountryCodes(), juce::StringArray ("zh"));

    // Reloading replaces the tables rather than adding to them.
    manager.loadTranslations();
    // A reload replaces the tables: the count stays 3 and does not rise to 6.
    EXPECT_EQ (manager.getTranslations().size(), 3);

    manager.clear();
    EXPECT_EQ (manager.getTranslations().size(), 0);
}

TEST_F (LocalisationManagerTest, LookupsAfterInstallingALanguage)
{
    LocalisationManager manager (resources.table());

    // Nothing installed yet: every key shows as itself.
    EXPECT_EQ (juce::translate ("MENUw_File"), "MENUw_File");

    // In these tables keys match regardless of case, so "menuw_file" and "MENUW_HELP" still find
    // their entries. A missing key, or the empty key, comes back unchanged.
    manager.setLanguage ("ja");
    struct Case
    {
        const char* key;
        juce::String expected;
    };
    const Case japanese[] = {
        { "MENUw_File", juce::String::fromUTF8 ("ファイル") },
        { "menuw_file", juce::String::fromUTF8 ("ファイル") },
        { "MENUW_HELP", juce::String::fromUTF8 ("ヘルプ") },
        { "MENUw_Missing", "MENUw_Missing" },
        { "", "" },
    };
    for (auto& c : japanese)
        EXPECT_EQ (juce::translate (c.key), c.expected) << c.key;

    manager.setLanguage ("en");
    const Case english[] = {
        { "MENUw_File", "FIle" },
        { "MSG_Deprecated", "Not recommended system environment " },
        { "MSG_Quote", "say \"hi\"" },
        { "URL_UserGuide", "URL_UserGuide" },
    };
    for (auto& c : english)
        EXPECT_EQ (juce::translate (c.key), c.expected) << c.key;

    // An unknown code leaves the installed table in place.
    manager.setLanguage ("fr");
    // "fr" matches no table's country code, so the English table stays installed. The "EN" that
    // follows is accepted in capitals.
    EXPECT_EQ (juce::translate ("MENUw_File"), "FIle");
    manager.setLanguage ("EN");
    EXPECT_EQ (juce::translate ("MENUw_Help"), "Help");

    // The installed table is a copy: it outlives the manager's own tables.
    manager.setLanguage ("zh");
    // After clear the manager holds no tables, yet the Chinese lookup still works through the
    // installed copy.
    manager.clear();
    EXPECT_EQ (juce::translate ("URL_UserGuide"), "https://example.org/zh/guide");
}

TEST_F (LocalisationManagerTest, MissingOrEmptyResourcesGiveEmptyTables)
{
    resources.contents.erase ("ja_tra");
    // A missing resource and an empty one both still yield a table, so the count stays 3, but
    // neither has country codes. Asking for "ja" then finds no match and leaves English installed.
    resources.contents["zh_tra"] = "";

    LocalisationManager manager (resources.table());
    ASSERT_EQ (manager.getTranslations().size(), 3);
    EXPECT_TRUE (manager.getTranslations()[1]->getCountryCodes().isEmpty());

    manager.setLanguage ("en");
    manager.setLanguage ("ja");
    EXPECT_EQ (juce::translate ("MENUw_File"), "FIle");

    // A default table has no entries at all, so nothing is fetched and no table is made.
    LocalisationManager nothing (ResourceTable {});
    EXPECT_EQ (nothing.getTranslations().size(), 0);
}

} // namespace

namespace
{

TEST (LocalisationManagerEmbedded, SingletonInstallsTheEmbeddedTables)
{
    // Deleting first makes getInstance build a fresh manager from the embedded resources, whatever
    // an earlier test left behind.
    LocalisationManager::deleteInstance();
    auto* manager = LocalisationManager::getInstance();
    ASSERT_NE (manager, nullptr);
    EXPECT_EQ (LocalisationManager::getInstance(), manager);

    ASSERT_EQ (manager->getTranslations().size(), 3);
    juce::StringArray codes;
    for (auto* table : manager->getTranslations())
        codes.addArray (table->getCountryCodes());
    EXPECT_EQ (codes, juce::StringArray ({ "en", "ja", "zh" }));

    manager->setLanguage ("en");
    EXPECT_EQ (TRANS ("MENUw_File"), "FIle");
    EXPECT_EQ (TRANS ("settingui_oscreceiver"), "OSC Reciever Settings");
    // A key with no entry in the embedded table comes back as itself.
    EXPECT_EQ (TRANS ("Offset Gain"), "Offset Gain");

    manager->setLanguage ("ja");
    EXPECT_NE (TRANS ("MENUw_File"), "FIle");
    EXPECT_NE (TRANS ("MENUw_File"), "MENUw_File");

    manager->setLanguage ("zh");
    EXPECT_EQ (TRANS ("MENUw_File"), "FIle");
    ASSERT_NE (juce::LocalisedStrings::getCurrentMappings(), nullptr);
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings()->getLanguageName(), "zh");

    // Both the singleton and the global mappings are cleared, so later tests start with no
    // language installed.
    LocalisationManager::deleteInstance();
    juce::LocalisedStrings::setCurrentMappings (nullptr);
}

} // namespace
