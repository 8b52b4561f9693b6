#pragma once
// Small in-memory voice-model packages for the audio tests: identity models (the converter
// then passes the voice through a flat filter) for any set of engine rates.

#include "package/Pupack.h"
#include "toolkit/MemData.h"
#include "toolkit/Tar.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace testpackages
{
inline std::string doubles (const std::vector<double>& values)
{
    std::string bytes (values.size() * sizeof (double), '\0');
    std::memcpy (bytes.data(), values.data(), bytes.size());
    return bytes;
}

inline int orderFor (int rate)
{
    return rate == 16000 ? 24 : rate == 44100 ? 60 : 65;
}

inline std::string identityGmm (int order)
{
    std::vector<double> v { 1.0 };
    v.insert (v.end(), (size_t) (4 * order), 0.0); // source and target means
    v.insert (v.end(), (size_t) (2 * order), 1.0); // source variances
    v.insert (v.end(), (size_t) (2 * order), 0.0); // cross covariances
    v.insert (v.end(), (size_t) (2 * order), 1.0); // target variances
    return doubles (v);
}

inline std::string flatGv (int order)
{
    std::vector<double> v ((size_t) order, 1.0);
    v.insert (v.end(), (size_t) order, 0.0);
    return doubles (v);
}

inline std::string archive (const std::map<std::string, std::string>& entries)
{
    orvik::MemData stream;
    orvik::Tar tar (&stream, false);
    EXPECT_EQ (tar.open(), 0);
    for (const auto& [name, data] : entries)
    {
        EXPECT_EQ (tar.beginEntry (name.c_str()), 0);
        EXPECT_EQ (tar.write (data.data(), (std::int64_t) data.size()), 0);
        EXPECT_EQ (tar.finishEntry(), 0);
    }
    EXPECT_EQ (tar.close(), 0);
    return std::string ((const char*) stream.getBuffer(), (size_t) stream.getLength());
}

// A package with complete identity models for each of the rates (none: it opens, but
// supports no rate).
inline std::unique_ptr<Pupack> identityPackage (const std::vector<int>& rates, const std::string& target = "T")
{
    std::map<std::string, std::string> entries;
    char json[200];
    std::snprintf (json, sizeof (json), R"({"formatVersion": 2, "pitch": 1, "volume": 1, "target": "%s", "narrator": "N"})",
                   target.c_str());
    entries["model.json"] = json;
    entries["dyn.win"] = doubles ({ -0.5, 0.0, 0.5 });
    for (int rate : rates)
    {
        const auto r = std::to_string (rate);
        entries[r + ".gmm"] = entries[r + ".intragmm"] = entries[r + ".diffgmm"] = identityGmm (orderFor (rate));
        entries[r + ".gvpf"] = flatGv (orderFor (rate));
    }
    const auto bytes = archive (entries);
    return std::make_unique<Pupack> (bytes.data(), bytes.size(), true);
}
} // namespace testpackages
