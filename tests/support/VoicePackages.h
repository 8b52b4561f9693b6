#pragma once
// In-memory archives and small voice-model packages for the core and application tests: identity
// models (the converter then passes the voice through a flat MLSA filter) for any set of rates.
// Framework-free, so both test binaries can use it.

#include "engine/EngineRates.h"
#include "package/Pupack.h"
#include "package/PupackKey.h"
#include "toolkit/MemData.h"
#include "toolkit/Tar.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
using ArchiveEntries = std::vector<std::pair<std::string, std::string>>;
using PackageEntries = std::map<std::string, std::string>;

// A ustar archive written by orvik::Tar into memory, entries in the order given.
inline std::string makeArchive (const ArchiveEntries& entries)
{
    orvik::MemData stream;
    orvik::Tar tar (&stream, false);
    EXPECT_EQ (tar.open(), 0);
    for (const auto& [name, data] : entries)
    {
        EXPECT_EQ (tar.beginEntry (name.c_str()), 0) << name;
        EXPECT_EQ (tar.write (data.data(), std::int64_t (data.size())), 0) << name;
        EXPECT_EQ (tar.finishEntry(), 0) << name;
    }
    EXPECT_EQ (tar.close(), 0);
    return std::string (reinterpret_cast<const char*> (stream.getBuffer()), size_t (stream.getLength()));
}

// Doubles as the model files store them (little-endian host).
inline std::string doubles (const std::vector<double>& values)
{
    std::string bytes (values.size() * sizeof (double), '\0');
    std::memcpy (bytes.data(), values.data(), bytes.size());
    return bytes;
}

// The converter's cepstrum order at an engine rate.
inline int orderFor (int rate) { return engine_rates::find (rate)->order; }

// One-mixture model of the order whose maps give a zero difference.
inline std::string identityGmm (int order)
{
    std::vector<double> v { 1.0 };                 // weight
    v.insert (v.end(), (size_t) (4 * order), 0.0); // source and target means
    v.insert (v.end(), (size_t) (2 * order), 1.0); // source variances
    v.insert (v.end(), (size_t) (2 * order), 0.0); // cross covariances
    v.insert (v.end(), (size_t) (2 * order), 1.0); // target variances
    return doubles (v);
}

// GV matrix that changes nothing: scale row of ones, bias row of zeros.
inline std::string flatGv (int order)
{
    std::vector<double> v ((size_t) order, 1.0);
    v.insert (v.end(), (size_t) order, 0.0);
    return doubles (v);
}

// The entries of a package with the description and complete identity models for each rate.
inline PackageEntries identityEntries (const std::string& description, const std::vector<int>& rates)
{
    PackageEntries entries;
    entries["model.json"] = description;
    entries["dyn.win"] = doubles ({ -0.5, 0.0, 0.5 });
    for (int rate : rates)
    {
        const auto r = std::to_string (rate);
        entries[r + ".gmm"] = entries[r + ".intragmm"] = entries[r + ".diffgmm"] = identityGmm (orderFor (rate));
        entries[r + ".gvpf"] = flatGv (orderFor (rate));
    }
    return entries;
}

// The entries with every model file scrambled as a format-3 package writer does, with the given
// package key seed (the reader's own is pupackFileKeySeed()) over the entries' "model.json".
inline PackageEntries scrambledEntries (PackageEntries entries, std::uint32_t seed)
{
    const std::string description = entries["model.json"];
    for (auto& [name, bytes] : entries)
    {
        const auto dot = name.rfind ('.');
        const std::string extension = dot == std::string::npos ? std::string() : name.substr (dot);
        if (extension == ".gmm" || extension == ".intragmm" || extension == ".diffgmm" || extension == ".gvpf")
            pupackScramble (bytes.data(), bytes.size(),
                            pupackFileKey (description.data(), description.size(), extension.c_str(), seed));
    }
    return entries;
}

// A package opened from a copy of the archived entries.
inline std::unique_ptr<Pupack> packageOf (const PackageEntries& entries)
{
    const auto bytes = makeArchive (ArchiveEntries (entries.begin(), entries.end()));
    return std::make_unique<Pupack> (bytes.data(), bytes.size(), true);
}
} // namespace testsupport
