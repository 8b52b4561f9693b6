/*
 * Presents the binary-data module's generated arrays as a ResourceTable and looks entries up by
 * index or by file-name suffix. fetch maps an index to its resource name and asks the table's
 * lookup for the bytes; scanBySuffix yields the indices that fetch takes.
 */
#include "resources/EmbeddedResources.h"

#include "BinaryData.h"

#include <juce_core/juce_core.h>

#include <cstring>

const char* ResourceTable::fetch (int index, int& size) const
{
    // Zeroed first, so every refusal below leaves the size at 0.
    size = 0;

    if (! canFetch() || index < 0 || index >= count || resourceNames[index] == nullptr)
        return nullptr;

    const char* data = getNamedResource (resourceNames[index], size);

    if (data == nullptr)
        size = 0;

    return data;
}

ResourceTable embeddedResources()
{
    ResourceTable table;
    table.resourceNames = BinaryData::namedResourceList;
    table.fileNames = BinaryData::resourceFileNames;
    table.count = BinaryData::namedResourceListSize;
    // Wraps the generated lookup so tests can supply a table with their own.
    table.getNamedResource = [] (const char* name, int& size) { return BinaryData::getNamedResource (name, size); };
    return table;
}

std::vector<int> scanBySuffix (const ResourceTable& table, const char* suffix)
{
    std::vector<int> found;

    if (table.fileNames == nullptr)
        return found;

    for (int i = 0; i < table.count; ++i)
    {
        const char* fileName = table.fileNames[i];

        if (fileName == nullptr || ! juce::String (juce::CharPointer_UTF8 (fileName)).containsIgnoreCase (suffix))
            continue;

        int index = 0;
        // Searches from the start for the first entry with the same file name: when one name
        // stands at indices 2 and 5, both entries yield 2. The search stops by index i at the
        // latest, since that entry matches itself.
        while (table.fileNames[index] == nullptr || std::strcmp (table.fileNames[index], fileName) != 0)
            ++index;

        found.push_back (index);
    }

    return found;
}
