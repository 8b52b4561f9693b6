#pragma once
// The state of one opened voice-model package and the reading interface the engine and the
// package library use. Not thread-safe: one thread at a time.

#include "package/PupackError.h"

#include <picojson.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace orvik
{
class Data;
class Tar;
}

class Pupack_private
{
public:
    // Caps beyond which a package is refused.
    static constexpr std::size_t maxModelJsonSize = std::size_t (1) << 20;
    // Texts of the description, in UTF-8 bytes, at the top level and in every language object.
    // Real packages name a voice in a few dozen characters and describe it in a few paragraphs; a
    // thousand times that still lets the settings keep a few hundred packages' names (the
    // identifiers, title, target and narrator are stored there, each escaped up to six times over),
    // and the description is only shown.
    static constexpr std::size_t maxNameBytes = 1024; // identifiers, title, target, narrator
    static constexpr std::size_t maxDescriptionBytes = 16 * 1024;

    // Takes the source (null when the file could not be opened) and opens the package.
    Pupack_private (std::unique_ptr<orvik::Data> source, std::string path);
    Pupack_private (const Pupack_private&) = delete;
    Pupack_private& operator= (const Pupack_private&) = delete;
    virtual ~Pupack_private();

    int getError() const { return errorCode; }
    double getVersion() const { return version; }
    double getFormatVersion() const { return formatVersion; }
    double getPitch() const { return pitch; }
    double getVolume() const { return volume; }
    const std::string& getPath() const { return path; }
    const std::vector<unsigned char>& getModelJsonBytes() const { return modelJsonBytes; }
    const picojson::value& getModelJson() const { return modelJson; }
    const std::vector<double>& getSupportedRates() const { return supportedRates; }
    const std::vector<std::string>& getEntryNames() const { return entryNames; }
    bool isParsed() const { return parsed; }

    std::string getTargetIdentifier() const;
    std::string getNarratorIdentifier() const;

    // The localised text of a key ("title", "target", ...); language may be null. Empty when
    // nothing is found.
    std::string getLocalizedString (const char* key, const char* language) const;

    // Scans and parses again first when the package is not yet parsed.
    bool supportsSampleRate (double rate);

    // The index of the last entry with this base name, -1 when absent.
    int findEntry (const std::string& baseName) const;

    // Two-call reads: size always reports the entry's size; with a buffer of at least
    // capacity bytes the entry is also read. An entry larger than capacity answers 11.
    int readEntry (int index, void* buffer, std::size_t capacity, int& size);
    // The entry named rate (decimal, no fraction) + extension, for example "44100" ".gmm".
    int readModelFile (double rate, const char* extension, void* buffer, std::size_t capacity, int& size);
    // The "img<N>" entry whose N is nearest to requestedSize.
    int readImage (void* buffer, std::size_t capacity, int& size, int requestedSize);

    // Writes the package's entries (without empty and "."-named ones) as a new archive.
    int saveCopyAs (const char* destinationPath);

    // Repeats scan and parse when not parsed; true when parsed afterwards.
    bool ensureParsed();

private:
    // The archive's index, built once per scan and kept for every later read; null when the
    // archive cannot be indexed.
    orvik::Tar* indexedArchive();

    int scan();
    int parseDescription();
    int readOpenedEntry (orvik::Tar& tar, int index, void* buffer, std::size_t capacity, int& size);
    int copyEntries (orvik::Tar& from, orvik::Tar& to);

    int errorCode = 0;
    std::unique_ptr<orvik::Data> source;
    std::unique_ptr<orvik::Tar> archive; // over source, so declared after it
    std::string path;
    std::vector<std::string> entryNames;
    std::vector<unsigned char> modelJsonBytes;
    picojson::value modelJson;
    double version = 0.0;
    double formatVersion = 2.0;
    double pitch = 1.0;
    double volume = 1.0;
    std::vector<double> supportedRates;
    bool parsed = false;
};
