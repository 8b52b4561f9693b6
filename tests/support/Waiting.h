#pragma once
// Waiting in tests: for a condition, never for a guessed time. A wait polls its condition until
// it holds or its deadline passes; the deadline is generous, since only a failing test waits it
// out, and the failure says what did not happen and how long the test waited for it.

#include "tests/support/Pacing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

namespace testsupport
{

// Polls done() until it holds, calling between() (or sleeping 10 ms) in between.
inline ::testing::AssertionResult waitUntil (const std::string& what, const std::function<bool()>& done,
                                             int deadlineMs = generousMs, const std::function<void()>& between = {})
{
    const auto start = std::chrono::steady_clock::now();
    for (;;)
    {
        if (done())
            return ::testing::AssertionSuccess();

        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start).count();
        if (waited >= deadlineMs)
            return ::testing::AssertionFailure()
                   << "waited " << waited << " ms (deadline " << deadlineMs << " ms) for: " << what;

        if (between)
            between();
        else
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
}

// The same as waitUntil, with the message loop running between polls.
inline ::testing::AssertionResult pumpUntil (const std::string& what, const std::function<bool()>& done,
                                             int deadlineMs = generousMs)
{
    return waitUntil (what, done, deadlineMs, [] { pump (10); });
}

} // namespace testsupport
