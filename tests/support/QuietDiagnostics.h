/*
 * The constructor makes capture the diagnostics sink with this object as context, so lines arrive
 * in order; the destructor clears the sink, also for any other instance.
 */
#pragma once
// Captures the core's diagnostic lines for the lifetime of the scope.

#include "toolkit/Diagnostics.h"

#include <string>
#include <vector>

namespace testsupport
{
struct CapturedLines
{
    CapturedLines() { orvik::diag::setSink (capture, this); }
    ~CapturedLines() { orvik::diag::setSink (nullptr, nullptr); }
    CapturedLines (const CapturedLines&) = delete;
    CapturedLines& operator= (const CapturedLines&) = delete;

    // True when any captured line holds the text as a substring.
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
        static_cast<CapturedLines*> (context)->lines.emplace_back (text);
    }
};
} // namespace testsupport
