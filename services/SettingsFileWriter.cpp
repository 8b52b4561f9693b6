#include "services/SettingsFileWriter.h"

#include "services/SettingsFileCheck.h"

#include "toolkit/ReplacementFile.h"

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

namespace ambrel
{

namespace
{
// The framework's tag of its compressed binary format.
const auto compressedTag = (int) juce::ByteOrder::littleEndianInt ("CPRP");

juce::String reason (int error) { return juce::String (std::strerror (error)); }

// The records as they expand: the count, then each key and value with its terminating NUL.
juce::int64 expandedSize (const juce::StringPairArray& values)
{
    juce::int64 size = 4;
    for (int i = 0; i < values.size(); ++i)
        size += (juce::int64) values.getAllKeys()[i].getNumBytesAsUTF8() + 1
                + (juce::int64) values.getAllValues()[i].getNumBytesAsUTF8() + 1;
    return size;
}

// Makes the folder and the folders above it that are missing; else the one that cannot be made
// and the system's reason.
bool makeFolder (const juce::File& folder, juce::File& failed, int& error)
{
    juce::Array<juce::File> missing;
    for (auto f = folder; ! f.isDirectory() && f.getParentDirectory() != f; f = f.getParentDirectory())
        missing.insert (0, f);

    for (const auto& f : missing)
    {
        if (::mkdir (f.getFullPathName().toRawUTF8(), 0777) != 0 && errno != EEXIST)
        {
            failed = f;
            error = errno;
            return false;
        }
    }

    if (! folder.isDirectory())
    {
        failed = folder;
        error = ENOTDIR;
        return false;
    }
    return true;
}

bool writeAll (int fd, const juce::MemoryBlock& bytes, int& error)
{
    const auto* data = static_cast<const char*> (bytes.getData());
    size_t left = bytes.getSize();

    while (left > 0)
    {
        const auto count = ::write (fd, data, left);
        if (count < 0)
        {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        data += count;
        left -= (size_t) count;
    }
    return true;
}
} // namespace

juce::MemoryBlock SettingsFileWriter::encode (const juce::StringPairArray& values)
{
    juce::MemoryOutputStream out;
    out.writeInt (compressedTag);
    {
        // As the framework's properties file writes its records, at its level of compression.
        juce::GZIPCompressorOutputStream zipped (out, 9);
        zipped.writeInt (values.size());
        for (int i = 0; i < values.size(); ++i)
        {
            zipped.writeString (values.getAllKeys()[i]);
            zipped.writeString (values.getAllValues()[i]);
        }
    }
    return out.getMemoryBlock();
}

SettingsFileWriter::Outcome SettingsFileWriter::write (const juce::File& file, const juce::StringPairArray& values)
{
    const juce::String kept = file.existsAsFile() ? "; the file saved before is kept" : "";

    // The expanded size is measured before anything is compressed, so that settings far too
    // large cost no compression; everything else is judged on the very bytes to be written.
    const auto content = expandedSize (values) > SettingsFileCheck::maximumBytes ? juce::MemoryBlock()
                                                                                 : encode (values);
    const auto checked = content.isEmpty() ? SettingsFileCheck::Result { SettingsFileCheck::Verdict::damaged,
                                                                         "it expands to more than 16 MiB" }
                                           : SettingsFileCheck::checkContent (content);
    if (checked.isUnusable())
        return { false, "they would not be read at the next start (" + checked.problem + ")" + kept };

    juce::File failedFolder;
    int error = 0;
    if (! makeFolder (file.getParentDirectory(), failedFolder, error))
        return { false,
                 "the folder \"" + failedFolder.getFullPathName() + "\" cannot be made (" + reason (error) + ")" };

    orvik::ReplacementFile replacement (file.getFullPathName().toStdString());
    if (! replacement.isCreated())
        return { false, "no file can be made in its folder (" + reason (replacement.getError()) + ")" };

    if (! writeAll (replacement.getDescriptor(), content, error))
        return { false, "writing it failed (" + reason (error) + ")" + kept };

    if (! replacement.commit())
        return { false, "it cannot be replaced (" + reason (replacement.getError()) + ")" + kept };

    return { true, {} };
}

} // namespace ambrel
