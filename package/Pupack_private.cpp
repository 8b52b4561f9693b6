/*
 * Holds one package's state, read from a tar archive over the source. The constructor scans the
 * entries and then parses model.json; ensureParsed repeats both when an earlier attempt failed.
 * Scanning records each entry's base name at its archive index and keeps model.json's bytes.
 * Parsing reads version, format, pitch and volume, and lists the sample rates that have every
 * model file. All reads go through one cached archive index and readOpenedEntry, which rechecks
 * the entry's header first. saveCopyAs rewrites the entries into a new archive behind a
 * replacement file.
 */
#include "package/Pupack_private.h"

#include "package/EngineRateList.h"
#include "package/ModelJson.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/ErrorCode.h"
#include "toolkit/EscapeControls.h"
#include "toolkit/FileData.h"
#include "toolkit/ReplacementFile.h"
#include "toolkit/Tar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
// A rate counts as supported only when an entry exists for it with every one of these extensions.
constexpr const char* modelExtensions[] = { ".gmm", ".intragmm", ".diffgmm", ".gvpf" };

std::string storedName (const orvik::TarContent& entry)
{
    return std::string (entry.getName(), size_t (entry.getNameLength()));
}

// Lookups ignore directories, so "voice/model.json" is found as "model.json".
std::string baseNameOf (const orvik::TarContent& entry)
{
    const std::string name = storedName (entry);
    const size_t slash = name.rfind ('/');
    return slash == std::string::npos ? name : name.substr (slash + 1);
}

// The name must end in a known extension, and the text before it must parse as a number equal to
// one of the engine rates. "44100.gmm" passes when 44100 is a rate; "x.gmm" fails because strtod
// consumes nothing.
bool isModelFileName (const std::string& name)
{
    const size_t dot = name.rfind ('.');
    if (dot == std::string::npos)
        return false;
    const std::string extension = name.substr (dot);
    bool known = false;
    for (const char* e : modelExtensions)
        known = known || extension == e;
    if (! known)
        return false;

    const std::string ratePart = name.substr (0, dot);
    char* end = nullptr;
    const double rate = std::strtod (ratePart.c_str(), &end);
    if (end == ratePart.c_str())
        return false;
    for (int r : engine_rates::rates)
        if (rate == r)
            return true;
    return false;
}

double numberOr (const picojson::value& object, const char* key, double fallback)
{
    const picojson::value& v = object.get (key);
    return v.is<double>() ? v.get<double>() : fallback;
}

// The object check matters because modelJson is a null value whenever parsing failed; the getters
// then return empty text.
std::string plainString (const picojson::value& object, const char* key)
{
    if (! object.is<picojson::object>())
        return {};
    const picojson::value& v = object.get (key);
    return v.is<std::string>() ? v.get<std::string>() : std::string();
}

// The string under key in the object under code, or false when there is none.
bool lookupLocalized (const picojson::value& root, const std::string& code, const char* key, std::string& out)
{
    if (! root.is<picojson::object>())
        return false;
    const picojson::value& language = root.get (code);
    if (! language.is<picojson::object>())
        return false;
    const picojson::value& v = language.get (key);
    if (! v.is<std::string>())
        return false;
    out = v.get<std::string>();
    return true;
}

// An absent key or a non-string value passes; only string values are measured, in bytes.
bool withinBound (const picojson::object& object, const char* key, std::size_t limit)
{
    const auto found = object.find (key);
    return found == object.end() || ! found->second.is<std::string>()
           || found->second.get<std::string>().size() <= limit;
}

bool displayTextsWithinBounds (const picojson::object& object)
{
    for (const char* key : { "title", "target", "narrator" })
        if (! withinBound (object, key, Pupack_private::maxNameBytes))
            return false;
    return withinBound (object, "description", Pupack_private::maxDescriptionBytes);
}

// Every text the program may take from the description, top level and language objects alike.
bool textsWithinBounds (const picojson::object& root)
{
    if (! withinBound (root, "targetIdentifier", Pupack_private::maxNameBytes)
        || ! withinBound (root, "narratorIdentifier", Pupack_private::maxNameBytes)
        || ! displayTextsWithinBounds (root))
        return false;
    // Every object-valued top-level member is held to the display caps as a language object,
    // whatever its key.
    for (const auto& member : root)
        if (member.second.is<picojson::object>() && ! displayTextsWithinBounds (member.second.get<picojson::object>()))
            return false;
    return true;
}

} // namespace

// Order of errors: a null source gives pupackNoData, and a scan error stops before parsing; parsed
// becomes true only when both steps succeed.
Pupack_private::Pupack_private (std::unique_ptr<orvik::Data> dataSource, std::string sourcePath)
    : source (std::move (dataSource))
    , path (std::move (sourcePath))
{
    if (source == nullptr)
    {
        errorCode = pupackNoData;
        return;
    }
    errorCode = scan();
    if (errorCode != pupackOk)
        return;
    errorCode = parseDescription();
    parsed = errorCode == pupackOk;
}

Pupack_private::~Pupack_private() = default;

// Built lazily; a failed open leaves the archive null, so the next call tries again.
orvik::Tar* Pupack_private::indexedArchive()
{
    if (archive == nullptr && source != nullptr)
    {
        auto tar = std::make_unique<orvik::Tar> (source.get(), false);
        if (tar->open() == 0)
            archive = std::move (tar);
    }
    return archive.get();
}

int Pupack_private::scan()
{
    // Resetting forces a fresh index, so a rescan from ensureParsed sees the source as it is now.
    archive.reset();
    orvik::Tar* indexed = indexedArchive();
    if (indexed == nullptr)
        return pupackBadArchive;
    orvik::Tar& tar = *indexed;

    entryNames.clear();
    modelJsonBytes.clear();

    for (int i = 0; i < tar.getEntryCount(); ++i)
    {
        const orvik::TarContent& entry = tar.getEntry (i);
        const std::string name = baseNameOf (entry);
        // Every name is recorded, skipped entries included, so indices in entryNames match the
        // archive's entry indices used by readEntry.
        entryNames.push_back (name);

        if (entry.size == 0 || name.empty() || name[0] == '.')
            continue;

        if (name == "model.json")
        {
            // The size is checked before allocating, so at most 1 MiB is held for the description.
            if (entry.size > std::int64_t (maxModelJsonSize))
                return pupackBadDescription;
            std::vector<unsigned char> bytes (size_t (entry.size));
            int size = 0;
            const int result = readOpenedEntry (tar, i, bytes.data(), bytes.size(), size);
            if (result != pupackOk)
                return result;
            // A later model.json replaces an earlier one, matching findEntry's last-match rule.
            modelJsonBytes = std::move (bytes);
        }
        else if (name == "dyn.win" || name.compare (0, 3, "img") == 0 || isModelFileName (name))
        {
            continue;
        }
        else
        {
            // Unknown names are only logged, with control characters escaped because the names
            // come from the archive.
            orvik::diag::print (orvik::diag::Stream::out, "unknown file type in archive [%s]",
                                orvik::escapeControls (name).c_str());
        }
    }
    return pupackOk;
}

int Pupack_private::parseDescription()
{
    // Reset first, so a failed parse leaves the defaults and a null description.
    modelJson = picojson::value();
    version = 0.0;
    formatVersion = 2.0;
    pitch = 1.0;
    volume = 1.0;
    supportedRates.clear();

    // findEntry also finds a zero-size model.json, which scan skipped, so modelJsonBytes can be
    // empty here.
    if (findEntry ("model.json") < 0)
        return pupackBadDescription;

    // picojson throws on type mismatches.
    try
    {
        picojson::value parsedValue;
        std::string error;
        if (! parseModelJson (modelJsonBytes.data(), modelJsonBytes.size(), parsedValue, error)
            || ! parsedValue.is<picojson::object>() || ! textsWithinBounds (parsedValue.get<picojson::object>()))
            return pupackBadDescription;
        modelJson = std::move (parsedValue);

        version = numberOr (modelJson, "version", 0.0);
        formatVersion = numberOr (modelJson, "formatVersion", 2.0);
        pitch = numberOr (modelJson, "pitch", 1.0);
        volume = numberOr (modelJson, "volume", 1.0);
    }
    catch (...)
    {
        modelJson = picojson::value();
        version = 0.0;
        formatVersion = 2.0;
        pitch = 1.0;
        volume = 1.0;
        return pupackBadDescription;
    }

    // For example, 44100 is listed only when "44100.gmm", "44100.intragmm", "44100.diffgmm" and
    // "44100.gvpf" are all present.
    for (int rate : engine_rates::rates)
    {
        bool complete = true;
        for (const char* extension : modelExtensions)
        {
            char name[64];
            std::snprintf (name, sizeof (name), "%d%s", rate, extension);
            complete = complete && findEntry (name) >= 0;
        }
        if (complete)
            supportedRates.push_back (rate);
    }
    return pupackOk;
}

bool Pupack_private::ensureParsed()
{
    if (parsed)
        return true;
    // A failure leaves parsed false so that later calls try again; errorCode is not updated here.
    if (source == nullptr || scan() != pupackOk || parseDescription() != pupackOk)
        return false;
    parsed = true;
    return true;
}

std::string Pupack_private::getTargetIdentifier() const
{
    std::string identifier = plainString (modelJson, "targetIdentifier");
    return identifier.empty() ? plainString (modelJson, "target") : identifier;
}

std::string Pupack_private::getNarratorIdentifier() const
{
    std::string identifier = plainString (modelJson, "narratorIdentifier");
    return identifier.empty() ? plainString (modelJson, "narrator") : identifier;
}

std::string Pupack_private::getLocalizedString (const char* key, const char* language) const
{
    if (key == nullptr)
        return {};

    std::string result;
    if (language != nullptr)
    {
        // The code is capped at 31 bytes and "en_US" becomes "en-US". That object is tried first,
        // then "en", then the top-level key.
        std::string code (language, strnlen (language, 31));
        if (code.size() >= 3 && code[2] == '_')
            code[2] = '-';
        if (! lookupLocalized (modelJson, code, key, result))
            lookupLocalized (modelJson, code.substr (0, 2), key, result);
    }
    // An empty localized string also falls back to the top-level value.
    if (result.empty())
        result = plainString (modelJson, key);
    return result;
}

bool Pupack_private::supportsSampleRate (double rate)
{
    if (! ensureParsed())
        return false;
    // Exact comparison works because the listed rates come from integers, so 44100.0 matches.
    for (double supported : supportedRates)
        if (supported == rate)
            return true;
    return false;
}

int Pupack_private::findEntry (const std::string& baseName) const
{
    // Searching backwards makes the last of several entries with the same base name win.
    for (size_t i = entryNames.size(); i-- > 0;)
        if (entryNames[i] == baseName)
            return int (i);
    return -1;
}

int Pupack_private::readOpenedEntry (orvik::Tar& tar, int index, void* buffer, std::size_t capacity, int& size)
{
    const std::int64_t entrySize = tar.getEntry (index).size;
    if (entrySize < 0 || entrySize > orvik::Tar::maxEntrySize)
        return pupackBadDescription;
    // The index was built once; the entry's header on the source must still be the indexed one.
    if (const int checked = tar.checkHeader (index); checked != 0)
        return checked == orvik::errFormat ? pupackBadArchive : pupackReadFailed;
    // The size is set before any buffer check, so a first call with a null buffer learns the size
    // to allocate.
    size = int (entrySize);
    if (buffer == nullptr)
        return pupackOk;

    // The source may have changed since the size was asked for.
    if (std::uint64_t (entrySize) > capacity)
        return pupackReadFailed;
    if (tar.seekEntry (index) != 0)
        return pupackReadFailed;
    // Never reads past what the archive still holds for the entry.
    const std::int64_t count = std::min (tar.bytesLeft(), entrySize);
    const int readResult = tar.read (buffer, count);
    // finishEntry runs even when the read failed, and either failure gives pupackReadFailed.
    const int finishResult = tar.finishEntry();
    return readResult == 0 && finishResult == 0 ? pupackOk : pupackReadFailed;
}

int Pupack_private::readEntry (int index, void* buffer, std::size_t capacity, int& size)
{
    orvik::Tar* tar = indexedArchive();
    if (tar == nullptr)
        return pupackBadArchive;
    // An out-of-range index answers pupackBadDescription, not pupackReadFailed.
    if (index < 0 || index >= tar->getEntryCount())
        return pupackBadDescription;
    return readOpenedEntry (*tar, index, buffer, capacity, size);
}

int Pupack_private::readModelFile (double rate, const char* extension, void* buffer, std::size_t capacity, int& size)
{
    // A finite rate of at most 1e15 has at most 16 digits, so "%.0f" plus the extension fits the
    // name buffer. A fractional rate is rounded, so 44100.4 looks up "44100.gmm".
    if (extension == nullptr || ! std::isfinite (rate) || std::fabs (rate) > 1.0e15)
        return pupackBadDescription;
    char name[128];
    std::snprintf (name, sizeof (name), "%.0f%s", rate, extension);
    const int index = findEntry (name);
    if (index < 0)
        return pupackBadDescription;
    return readEntry (index, buffer, capacity, size);
}

int Pupack_private::readImage (void* buffer, std::size_t capacity, int& size, int requestedSize)
{
    orvik::Tar* indexed = indexedArchive();
    if (indexed == nullptr)
        return pupackBadArchive;
    orvik::Tar& tar = *indexed;
    if (tar.getEntryCount() == 0)
        return pupackNoData;

    int chosen = -1;
    // Only a distance below 65535 can be chosen, and ties go to the first entry. With 100
    // requested, img64 is 36 away and img128 is 28, so img128 wins.
    std::int64_t best = 65535;
    for (int i = 0; i < tar.getEntryCount(); ++i)
    {
        const std::string name = baseNameOf (tar.getEntry (i));
        if (name.compare (0, 3, "img") != 0)
            continue;

        std::int64_t nominal = 0;
        // Digits right after "img" are read up to the first non-digit: "img128.png" gives 128 and
        // a bare "img" gives 0. The cap keeps the value from growing without end.
        for (size_t k = 3; k < name.size() && name[k] >= '0' && name[k] <= '9' && nominal < 1000000000; ++k)
            nominal = nominal * 10 + (name[k] - '0');
        const std::int64_t distance = std::llabs (nominal - std::int64_t (requestedSize));
        if (distance < best)
        {
            best = distance;
            chosen = i;
        }
    }

    if (chosen < 0)
        return pupackNoData;
    return readOpenedEntry (tar, chosen, buffer, capacity, size);
}

int Pupack_private::copyEntries (orvik::Tar& from, orvik::Tar& to)
{
    std::vector<unsigned char> bytes;
    for (int i = 0; i < from.getEntryCount(); ++i)
    {
        const orvik::TarContent& entry = from.getEntry (i);
        const std::string name = baseNameOf (entry);
        // Skips the same entries that scan skips; the buffer is reused from one entry to the next.
        if (entry.size == 0 || name.empty() || name[0] == '.')
            continue;

        try
        {
            // Entry sizes come from the archive, so a failed allocation is reported instead of
            // thrown.
            bytes.resize (size_t (entry.size));
        }
        catch (const std::bad_alloc&)
        {
            return pupackReadFailed;
        }

        int size = 0;
        const int result = readOpenedEntry (from, i, bytes.data(), bytes.size(), size);
        if (result != pupackOk)
            return result;
        // The full stored name is written, so directories inside the archive are kept in the copy.
        if (to.beginEntry (storedName (entry).c_str()) != 0 || to.write (bytes.data(), size) != 0
            || to.finishEntry() != 0)
            return pupackReadFailed;
    }
    return pupackOk;
}

int Pupack_private::saveCopyAs (const char* destinationPath)
{
    // A failed copy never touches an existing destination: the copy goes to a new file beside
    // it and replaces it only when complete.
    if (destinationPath == nullptr || *destinationPath == '\0')
        return pupackReadFailed;
    if (source == nullptr)
        return pupackNoDataToCopy;
    // Copying onto the source itself is refused, since the replacement would swap out the file
    // being read.
    if (! path.empty() && orvik::sameFile (path.c_str(), destinationPath))
        return pupackReadFailed;

    orvik::Tar* from = indexedArchive();
    if (from == nullptr)
        return pupackBadArchive;

    orvik::ReplacementFile replacement (destinationPath);
    if (! replacement.isCreated())
        return pupackBadArchive;

    // After a successful adopt the FileData goes to the Tar constructed with true; only on failure
    // is it deleted here.
    auto* file = new orvik::FileData();
    if (file->adopt (replacement.releaseDescriptor(), replacement.getTemporaryPath().c_str(),
                     orvik::FileData::writeFlag)
        != 0)
    {
        delete file;
        return pupackBadArchive;
    }

    orvik::Tar to (file, true);
    int result = to.open() == 0 ? pupackOk : pupackBadArchive;
    if (result == pupackOk)
        result = copyEntries (*from, to);
    // Closing always runs, and its failure counts only when the copy has otherwise succeeded.
    const int closed = to.close();
    if (result == pupackOk && closed != 0)
        result = pupackReadFailed;

    if (result == pupackOk && ! replacement.commit())
        result = pupackReadFailed;
    return result;
}
