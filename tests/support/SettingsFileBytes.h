#pragma once
// Settings files byte for byte as the framework reads them, for files the program did not write:
// its binary records, compressed or not, and its XML format.

#include "services/SettingsFileCheck.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace testsupport
{

// The framework's records: a little-endian count, then NUL-terminated keys and values.
// A count of its own stands in front of the records when given.
inline juce::MemoryBlock records (const std::map<std::string, std::string>& values, std::optional<int> count = {})
{
    juce::MemoryOutputStream out;
    out.writeInt (count.value_or ((int) values.size()));
    for (const auto& [key, value] : values)
    {
        out.write (key.data(), key.size() + 1);
        out.write (value.data(), value.size() + 1);
    }
    return out.getMemoryBlock();
}

inline juce::MemoryBlock compressed (const juce::MemoryBlock& plain)
{
    juce::MemoryOutputStream out;
    out.write ("CPRP", 4);
    {
        juce::GZIPCompressorOutputStream zipped (out, 1);
        zipped.write (plain.getData(), plain.getSize());
    }
    return out.getMemoryBlock();
}

inline juce::MemoryBlock plainTagged (const juce::MemoryBlock& plain)
{
    juce::MemoryBlock out ("PROP", 4);
    out.append (plain.getData(), plain.getSize());
    return out;
}

// Entries with distinct keys of the given length that share all but their last eight characters,
// the keys the framework's loader takes longest to tell apart.
inline std::map<std::string, std::string> distinctEntries (size_t count, size_t keyLength = 12)
{
    std::map<std::string, std::string> values;
    const std::string prefix (keyLength - 8, 'k');
    for (size_t i = 0; i < count; ++i)
    {
        char number[24];
        std::snprintf (number, sizeof (number), "%08zu", i);
        values.emplace_hint (values.end(), prefix + number, "v");
    }
    return values;
}

// The framework's XML format: a VALUE element per entry, its value an attribute or, when it is
// XML, the element inside; other elements of the root are passed over by the framework.
inline juce::MemoryBlock xmlFile (const std::map<std::string, std::string>& values, const std::string& otherElements = {})
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>";
    for (const auto& [key, value] : values)
        out += value.rfind ("<", 0) == 0 ? "<VALUE name=\"" + key + "\">" + value + "</VALUE>"
                                         : "<VALUE name=\"" + key + "\" val=\"" + value + "\"/>";
    out += otherElements + "</PROPERTIES>";
    return { out.data(), out.size() };
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

// Byte for byte; the framework's comparison of two empty blocks compares null pointers.
inline bool sameBytes (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    return a.getSize() == b.getSize() && (a.getSize() == 0 || a == b);
}

inline bool isFifo (const juce::File& file)
{
    struct stat status;
    return ::lstat (file.getFullPathName().toRawUTF8(), &status) == 0 && S_ISFIFO (status.st_mode);
}

// Whether the entries the framework reads from a settings file, and their keys, stay far below
// what the check allows: a fiftieth at most.
inline ::testing::AssertionResult farBelowTheBounds (const juce::File& file)
{
    juce::PropertiesFile::Options options;
    options.doNotSave = true;
    juce::PropertiesFile settings (file, options);
    const auto& keys = settings.getAllProperties().getAllKeys();
    size_t keyBytes = 0;
    for (const auto& key : keys)
        keyBytes += key.getNumBytesAsUTF8();

    if ((size_t) keys.size() * 50 > ambrel::SettingsFileCheck::maximumEntries
        || keyBytes * 50 > ambrel::SettingsFileCheck::maximumKeyBytes)
        return ::testing::AssertionFailure() << keys.size() << " entries, " << keyBytes << " bytes of keys";
    return ::testing::AssertionSuccess() << keys.size() << " entries, " << keyBytes << " bytes of keys";
}

} // namespace testsupport
