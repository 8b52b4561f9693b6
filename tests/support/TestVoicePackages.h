#pragma once
// Small in-memory voice-model packages for the audio tests: identity models for any set of
// engine rates.

#include "tests/support/VoicePackages.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace testsupport
{
// A package with complete identity models for each of the rates (none: it opens, but
// supports no rate).
inline std::unique_ptr<Pupack> identityPackage (const std::vector<int>& rates, const std::string& target = "T")
{
    char json[200];
    std::snprintf (json, sizeof (json),
                   R"({"formatVersion": 2, "pitch": 1, "volume": 1, "target": "%s", "narrator": "N"})", target.c_str());
    return testsupport::packageOf (testsupport::identityEntries (json, rates));
}
} // namespace testsupport
