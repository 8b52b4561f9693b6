/*
 * Installs the static capture function as the core's diagnostic sink on construction, with this
 * object as its context, so each line the core emits is appended to lines; destruction clears the
 * sink. contains searches those lines for a substring.
 */
#pragma once
// Captures the core's diagnostic lines for the lifetime of the scope.

#include "toolkit/Diagnostics.h"

#include <string>
#include <vector>

struct CapturedDiagnostics
{
    CapturedDiagnostics() { orvik::diag::setSink (capture, this); }
    ~CapturedDiagnostics() { orvik::diag::setSink (nullptr, nullptr); }
    // Copying is deleted because the installed sink holds this object's address.
    CapturedDiagnostics (const CapturedDiagnostics&) = delete;
    CapturedDiagnostics& operator= (const CapturedDiagnostics&) = delete;

    bool contains (const std::string& text) const
    {
        for (const auto& line : lines)
            if (line.find (text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> lines;

private:
    static void capture (orvik::diag::Stream, const char* text, void* context)
    {
        static_cast<CapturedDiagnostics*> (context)->lines.emplace_back (text);
    }
};
