#pragma once
// Collects every diagnostic line (printed or posted) while in scope.

#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <string>
#include <vector>

namespace testsupport
{

struct CapturedDiagnostics
{
    std::vector<std::string> out, err;

    CapturedDiagnostics()
    {
        orvik::diag::drain();
        orvik::diag::setSink (&CapturedDiagnostics::receive, this);
    }
    ~CapturedDiagnostics() { orvik::diag::setSink (nullptr, nullptr); }

    // Posted lines reach the sink only once drained.
    const std::vector<std::string>& outLines()
    {
        orvik::diag::drain();
        return out;
    }

    int countOut (const std::string& line)
    {
        const auto& lines = outLines();
        return (int) std::count (lines.begin(), lines.end(), line);
    }

private:
    static void receive (orvik::diag::Stream stream, const char* text, void* context)
    {
        auto* self = static_cast<CapturedDiagnostics*> (context);
        (stream == orvik::diag::Stream::out ? self->out : self->err).emplace_back (text);
    }
};

} // namespace testsupport
