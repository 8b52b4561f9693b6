#include "services/SettingsFileCheck.h"

#include <cstring>
#include <string_view>

namespace ambrel
{

namespace
{
SettingsFileCheck::Result verdict (SettingsFileCheck::Verdict kind, const juce::String& problem = {})
{
    return { kind, problem };
}
} // namespace

SettingsFileCheck::Result SettingsFileCheck::check (const juce::File& file)
{
    if (! file.existsAsFile())
        return verdict (Verdict::missing);

    juce::MemoryBlock content;
    if (! file.loadFileAsData (content))
        return verdict (Verdict::damaged, "it cannot be read");

    const auto tag = content.getSize() >= 4 ? juce::ByteOrder::littleEndianInt (content.getData()) : 0u;
    juce::String problem;

    if (tag == juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'))
    {
        juce::MemoryInputStream compressed (content.begin() + 4, content.getSize() - 4, false);
        juce::GZIPDecompressorInputStream inflater (compressed);
        juce::MemoryBlock records;
        inflater.readIntoMemoryBlock (records);
        problem = checkRecords (records.getData(), records.getSize());
    }
    else if (tag == juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'))
    {
        problem = checkRecords (content.begin() + 4, content.getSize() - 4);
    }
    else
    {
        // The framework's XML format, read as the framework reads a text file.
        juce::MemoryInputStream stream (content, false);
        const auto text = stream.readEntireStreamAsString();

        if (! measure (text).isWithin (maximumDepth))
            problem = "it is nested too deeply or is no plain XML";
        else if (juce::parseXMLIfTagMatches (text, "PROPERTIES") == nullptr)
            problem = "it is no settings file";
    }

    return problem.isEmpty() ? verdict (Verdict::readable) : verdict (Verdict::damaged, problem);
}

juce::String SettingsFileCheck::checkRecords (const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);

    if (size < 4)
        return "it ends before its first record";

    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (bytes);
    if (count < 0)
        return "its record count is negative";

    // Every text takes at least its terminating NUL, so a count beyond what the data can hold
    // is found without walking it.
    size_t position = 4;
    if ((size - position) / 2 < (size_t) count)
        return "it ends before its last record";

    for (size_t text = 0; text < 2 * (size_t) count; ++text)
    {
        const void* end = std::memchr (bytes + position, 0, size - position);
        if (end == nullptr)
            return "it ends before its last record";
        position = (size_t) (static_cast<const char*> (end) - bytes) + 1;
    }

    return {};
}

orvik::XmlNesting SettingsFileCheck::measure (const juce::String& text)
{
    // The framework parses the text it holds, whose UTF-8 is exactly what is measured here.
    return orvik::measureXmlNesting (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

} // namespace ambrel
