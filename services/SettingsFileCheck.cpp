#include "services/SettingsFileCheck.h"

#include "toolkit/FileData.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace ambrel
{

namespace
{
SettingsFileCheck::Result verdict (SettingsFileCheck::Verdict kind, const juce::String& problem = {})
{
    return { kind, problem };
}

// At most limit + 1 bytes of an open descriptor, which it closes; false on a read error. The
// block is sized once for what the file holds (growing it piece by piece costs a start-up a
// tenth of a second for a few megabytes), and again only for a file that grows meanwhile.
bool readAtMost (int fd, juce::int64 limit, juce::MemoryBlock& content)
{
    struct stat status
    {
    };
    const auto stated = ::fstat (fd, &status) == 0 ? (juce::int64) status.st_size : 0;
    content.setSize ((size_t) std::clamp<juce::int64> (stated + 1, 65536, limit + 1));

    size_t filled = 0;
    bool ok = true;

    while ((juce::int64) filled <= limit)
    {
        if (filled == content.getSize())
            content.setSize ((size_t) std::min<juce::int64> ((juce::int64) filled * 2, limit + 1));

        const auto count = ::read (fd, static_cast<char*> (content.getData()) + filled, content.getSize() - filled);
        if (count < 0)
        {
            ok = false;
            break;
        }
        if (count == 0)
            break;
        filled += (size_t) count;
    }

    content.setSize (filled);
    ::close (fd);
    return ok;
}

// The zlib stream after the tag, inflated up to one byte beyond the limit (at least).
juce::MemoryBlock inflate (const void* data, size_t size, juce::int64 limit = SettingsFileCheck::maximumBytes)
{
    juce::MemoryInputStream compressed (data, size, false);
    juce::GZIPDecompressorInputStream inflater (compressed);
    juce::MemoryBlock records;
    char buffer[65536];

    while ((juce::int64) records.getSize() <= limit)
    {
        const int count = inflater.read (buffer, (int) sizeof (buffer));
        if (count <= 0)
            break;
        records.append (buffer, (size_t) count);
    }

    return records;
}

// Why the framework's loader must not be handed this many entries or this much key text, which it
// searches through once per entry; empty when it may.
juce::String tooMuchForTheLoader (size_t entries, size_t keyBytes)
{
    if (entries > SettingsFileCheck::maximumEntries)
        return "it holds more than " + juce::String (SettingsFileCheck::maximumEntries) + " entries";
    if (keyBytes > SettingsFileCheck::maximumKeyBytes)
        return "its keys hold more than " + juce::String (SettingsFileCheck::maximumKeyBytes / 1024) + " KiB";
    return {};
}

// The record count in front of the binary format's records.
juce::String checkRecordCount (const void* data, size_t size)
{
    if (size < 4)
        return "it ends before its first record";

    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (data);
    if (count < 0)
        return "its record count is negative";

    return tooMuchForTheLoader ((size_t) count, 0);
}

// The keys of the XML format: the "name" of each VALUE element of the root.
size_t xmlKeyBytes (const juce::XmlElement& root)
{
    size_t keyBytes = 0;
    for (auto* value : root.getChildWithTagNameIterator ("VALUE"))
        keyBytes += value->getStringAttribute ("name").getNumBytesAsUTF8();
    return keyBytes;
}
} // namespace

SettingsFileCheck::Result SettingsFileCheck::check (const juce::File& file)
{
    const auto path = file.getFullPathName();
    std::error_code error;
    const auto status = std::filesystem::symlink_status (std::filesystem::path (path.toStdString()), error);

    if (status.type() == std::filesystem::file_type::not_found)
        return verdict (Verdict::missing);

    // Regular files only, opened without waiting: a FIFO or a device would block the start.
    const int fd = orvik::openRegularFileForReading (path.toRawUTF8());
    if (fd < 0)
    {
        const char* kind = orvik::nonRegularFileKind (path.toRawUTF8());
        if (kind == nullptr && status.type() == std::filesystem::file_type::symlink)
            kind = "a symbolic link that leads to no file";
        return verdict (Verdict::notAFile, kind != nullptr ? juce::String ("it is ") + kind + ", not a regular file"
                                                           : juce::String ("it cannot be read"));
    }

    juce::MemoryBlock content;
    if (! readAtMost (fd, maximumBytes, content))
        return verdict (Verdict::damaged, "it cannot be read");

    return checkContent (content);
}

SettingsFileCheck::Result SettingsFileCheck::checkContent (const juce::MemoryBlock& content)
{
    if ((juce::int64) content.getSize() > maximumBytes)
        return verdict (Verdict::damaged, "it is larger than 16 MiB");

    const auto tag = content.getSize() >= 4 ? juce::ByteOrder::littleEndianInt (content.getData()) : 0u;
    juce::String problem;

    if (tag == juce::ByteOrder::makeInt ('C', 'P', 'R', 'P'))
    {
        // The count first: very many entries are refused without inflating them all.
        const auto head = inflate (content.begin() + 4, content.getSize() - 4, 4);
        if (const auto countProblem = checkRecordCount (head.getData(), head.getSize()); countProblem.isNotEmpty())
            return verdict (Verdict::damaged, countProblem);

        const auto records = inflate (content.begin() + 4, content.getSize() - 4);
        if ((juce::int64) records.getSize() > maximumBytes)
            return verdict (Verdict::damaged, "it expands to more than 16 MiB");
        problem = checkRecords (records.getData(), records.getSize());
    }
    else if (tag == juce::ByteOrder::makeInt ('P', 'R', 'O', 'P'))
    {
        problem = checkRecords (content.begin() + 4, content.getSize() - 4);
    }
    else
    {
        // The framework's XML format, read as the framework reads a text file. Its loader walks
        // every element of the root, reading those named VALUE: each is an entry, and what a
        // section holds lies inside its entry. They are counted before anything is parsed.
        const auto text = juce::String::createStringFromData (content.getData(), (int) content.getSize());
        const auto nesting = measure (text);

        if (! nesting.isWithin (maximumDepth))
            problem = "it is nested too deeply or is no plain XML";
        else
            problem = tooMuchForTheLoader ((size_t) nesting.rootChildren, 0);

        if (problem.isEmpty())
        {
            if (const auto document = juce::parseXMLIfTagMatches (text, "PROPERTIES"))
                problem = tooMuchForTheLoader (0, xmlKeyBytes (*document));
            else
                problem = "it is no settings file";
        }
    }

    return problem.isEmpty() ? verdict (Verdict::readable) : verdict (Verdict::damaged, problem);
}

juce::String SettingsFileCheck::checkRecords (const void* data, size_t size)
{
    if (const auto problem = checkRecordCount (data, size); problem.isNotEmpty())
        return problem;

    const auto* bytes = static_cast<const char*> (data);
    const auto count = (juce::int32) juce::ByteOrder::littleEndianInt (bytes);

    // Every text takes at least its terminating NUL, so a count beyond what the data can hold
    // is found without walking it.
    size_t position = 4;
    if ((size - position) / 2 < (size_t) count)
        return "it ends before its last record";

    size_t keyBytes = 0;
    for (size_t text = 0; text < 2 * (size_t) count; ++text)
    {
        const void* end = std::memchr (bytes + position, 0, size - position);
        if (end == nullptr)
            return "it ends before its last record";
        const auto next = (size_t) (static_cast<const char*> (end) - bytes) + 1;
        if (text % 2 == 0)
            keyBytes += next - position - 1;
        position = next;
    }

    return tooMuchForTheLoader ((size_t) count, keyBytes);
}

orvik::XmlNesting SettingsFileCheck::measure (const juce::String& text)
{
    // The framework parses the text it holds, whose UTF-8 is exactly what is measured here.
    return orvik::measureXmlNesting (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
}

} // namespace ambrel
