#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include "resources/EmbeddedResources.h"

#include "BinaryData.h"

#include <string>
#include <vector>

namespace
{
// The file names the application's scan finds in the embedded table, in the order it finds them.
std::vector<std::string> scanFileNames (const char* suffix)
{
    const auto table = embeddedResources();
    std::vector<std::string> found;
    for (int index : scanBySuffix (table, suffix))
        found.push_back (table.fileNames[index]);
    return found;
}

int indexOfFileName (const std::string& fileName)
{
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
        if (fileName == BinaryData::resourceFileNames[i])
            return i;
    return -1;
}
} // namespace

TEST (EmbeddedResources, LookupByName)
{
    struct Case
    {
        const char* name;
        int expectedSize; // -1: found, size not checked here
    };
    const Case cases[] = {
        { "reverb_xml", 1209 },
        { "reverb.xml", 0 }, // the file name is not a resource name
        { "", 0 },
        { "no_such_resource_png", 0 },
        { "en_tra", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int size = 12345;
        const char* data = BinaryData::getNamedResource (c.name, size);
        if (c.expectedSize == 0)
        {
            EXPECT_EQ (data, nullptr);
            EXPECT_EQ (size, 0);
        }
        else
        {
            ASSERT_NE (data, nullptr);
            if (c.expectedSize > 0)
                EXPECT_EQ (size, c.expectedSize);
            else
                EXPECT_GT (size, 0);
        }
    }

    int size = 12345;
    EXPECT_EQ (BinaryData::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    const char* xml = BinaryData::getNamedResource ("reverb_xml", size);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (std::string (xml, 5), "<?xml");
    EXPECT_EQ (xml, BinaryData::reverb_xml);
    EXPECT_EQ (size, BinaryData::reverb_xmlSize);
}

TEST (EmbeddedResources, EveryListedNameFindsItsOwnBytes)
{
    ASSERT_GT (BinaryData::namedResourceListSize, 0);
    for (int i = 0; i < BinaryData::namedResourceListSize; ++i)
    {
        SCOPED_TRACE (BinaryData::resourceFileNames[i]);
        const juce::String fileName (BinaryData::resourceFileNames[i]);
        // The resource name is the file name with "." as "_" and non-identifier characters dropped.
        const auto expectedName = fileName.replaceCharacter ('.', '_').retainCharacters (
            "_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789");
        EXPECT_EQ (juce::String (BinaryData::namedResourceList[i]), expectedName);

        int size = 0;
        EXPECT_NE (BinaryData::getNamedResource (BinaryData::namedResourceList[i], size), nullptr);
        EXPECT_GT (size, 0);
        for (int j = 0; j < i; ++j)
            EXPECT_STRNE (BinaryData::namedResourceList[i], BinaryData::namedResourceList[j]);
    }
}

// The hash takes bytes as signed values: "reverb_xr" followed by 0xD1 (-47) has the same hash
// as "reverb_xml" (31 * 'r' - 47 == 31 * 'm' + 'l'), and the hash alone selects the resource.
// Taken unsigned, 0xD1 would give a different hash and find nothing.
TEST (EmbeddedResources, BytesAbove127HashAsSigned)
{
    const char collidingName[] = { 'r', 'e', 'v', 'e', 'r', 'b', '_', 'x', 'r', (char) 0xD1, 0 };
    int size = 0;
    const char* data = BinaryData::getNamedResource (collidingName, size);
    EXPECT_EQ (data, BinaryData::reverb_xml);
    EXPECT_EQ (size, 1209);

    const char unrelatedHighBytes[] = { (char) 0xE3, (char) 0x81, (char) 0x82, 0 };
    EXPECT_EQ (BinaryData::getNamedResource (unrelatedHighBytes, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (EmbeddedResources, SuffixScansKeepTableOrder)
{
    EXPECT_EQ (scanFileNames (".tra"), (std::vector<std::string> { "en.tra", "ja.tra", "zh.tra" }));

    // Translation files, then the reverb programs, then every package, as the table orders them.
    const int en = indexOfFileName ("en.tra");
    ASSERT_GE (en, 0);
    EXPECT_EQ (indexOfFileName ("reverb.xml"), en + 3);
    // Either the build made no packages at all, or it embeds all eighteen.
    const auto packages = scanFileNames (".ppc");
    EXPECT_TRUE (packages.empty() || packages.size() == 18) << packages.size();
    for (size_t i = 0; i < packages.size(); ++i)
    {
        SCOPED_TRACE (packages[i]);
        EXPECT_EQ (indexOfFileName (packages[i]), en + 4 + (int) i);
        EXPECT_FALSE (juce::CharacterFunctions::isDigit ((juce::juce_wchar) packages[i][0]));
    }
    EXPECT_EQ (en + 4 + (int) packages.size(), BinaryData::namedResourceListSize);

    // Fetching a scanned entry through its index, as the localisation and the package library do.
    const auto table = embeddedResources();
    for (int index : scanBySuffix (table, ".tra"))
    {
        int size = 0;
        const char* data = table.fetch (index, size);
        ASSERT_NE (data, nullptr);
        EXPECT_TRUE (juce::String::fromUTF8 (data, size).startsWith ("//"));
    }
}

TEST (EmbeddedResources, ScanBySuffixFindsEachNameWhereItFirstStands)
{
    const char* fileNames[] { "a.tra", nullptr, "B.TRA", "notes.txt", "a.tra", "c.tra.bak" };
    const char* resourceNames[] { "a_tra", "none", "B_TRA", "notes_txt", "a_tra_again", "c_tra_bak" };
    ResourceTable table;
    table.fileNames = fileNames;
    table.resourceNames = resourceNames;
    table.count = 6;

    // Any case, anywhere in the name; a repeated name finds its first place; a null name is skipped.
    EXPECT_EQ (scanBySuffix (table, ".tra"), (std::vector<int> { 0, 2, 0, 5 }));
    EXPECT_EQ (scanBySuffix (table, ".ppc"), std::vector<int>());
    EXPECT_EQ (scanBySuffix (ResourceTable {}, ".tra"), std::vector<int>());

    // Without a lookup nothing can be fetched; with one, only indices inside the table reach it.
    int size = 12345;
    EXPECT_FALSE (table.canFetch());
    EXPECT_EQ (table.fetch (0, size), nullptr);
    EXPECT_EQ (size, 0);

    std::vector<std::string> asked;
    table.getNamedResource = [&asked] (const char* name, int& bytes) -> const char*
    {
        asked.push_back (name);
        bytes = 3;
        return "abc";
    };
    ASSERT_TRUE (table.canFetch());
    EXPECT_STREQ (table.fetch (2, size), "abc");
    EXPECT_EQ (size, 3);
    size = 12345;
    EXPECT_EQ (table.fetch (6, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (table.fetch (-1, size), nullptr);
    EXPECT_EQ (asked, std::vector<std::string> { "B_TRA" });
}

TEST (EmbeddedResources, ReverbProgramsParse)
{
    const auto text = juce::String::fromUTF8 (BinaryData::reverb_xml, BinaryData::reverb_xmlSize);
    EXPECT_TRUE (text.startsWith (
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Programs>\r\n  <Program name=\"ROOM S\">\r\n"));
    EXPECT_FALSE (text.replace ("\r\n", "").containsAnyOf ("\r\n")); // CR LF line ends only

    auto root = juce::XmlDocument::parse (text);
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("Programs"));
    ASSERT_EQ (root->getNumChildElements(), 6);

    struct Expected
    {
        const char* name;
        const char* roomSize;
        const char* damping;
        const char* width;
    };
    const Expected expected[] = {
        { "ROOM S", "0.4", "0.1", "0.5" }, { "ROOM M", "0.6", "0.1", "0.8" },  { "HALL S", "0.7", "0.3", "0.8" },
        { "HALL M", "0.8", "0.3", "1.0" }, { "HALL L", "0.95", "0.3", "1.0" }, { "PLATE", "0.8", "0.0", "1.0" },
    };
    for (int i = 0; i < 6; ++i)
    {
        SCOPED_TRACE (expected[i].name);
        const auto* program = root->getChildElement (i);
        ASSERT_TRUE (program->hasTagName ("Program"));
        ASSERT_EQ (program->getNumAttributes(), 1);
        EXPECT_EQ (program->getAttributeName (0), "name");
        EXPECT_EQ (program->getAttributeValue (0), expected[i].name);

        // The reverb reads "id" as the first attribute and "value" as the second.
        const char* ids[] = { "REVERB_ROOM_SIZE", "REVERB_DAMPING", "REVERB_WIDTH" };
        const char* values[] = { expected[i].roomSize, expected[i].damping, expected[i].width };
        ASSERT_EQ (program->getNumChildElements(), 3);
        for (int p = 0; p < 3; ++p)
        {
            const auto* parameter = program->getChildElement (p);
            EXPECT_TRUE (parameter->hasTagName ("Parameter"));
            ASSERT_EQ (parameter->getNumAttributes(), 2);
            EXPECT_EQ (parameter->getAttributeName (0), "id");
            EXPECT_EQ (parameter->getAttributeValue (0), ids[p]);
            EXPECT_EQ (parameter->getAttributeName (1), "value");
            EXPECT_EQ (parameter->getAttributeValue (1), values[p]);
        }
    }
}
