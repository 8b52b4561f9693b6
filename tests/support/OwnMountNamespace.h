#pragma once
// Mounting in a test: the test runs again in a child process in a mount namespace of its own
// (`unshare -m`, which needs root or CAP_SYS_ADMIN), so that whatever it mounts is seen by it
// alone and goes away with it, even when it crashes.

#include "tests/support/JackTestSupport.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cstdlib>
#include <string>

namespace testsupport
{

inline constexpr const char* ownMountNamespaceVariable = "PARLUNE_TEST_IN_OWN_MOUNT_NAMESPACE";

inline bool inOwnMountNamespace() { return std::getenv (ownMountNamespaceVariable) != nullptr; }

inline bool canMakeOwnMountNamespace() { return run ({ "unshare", "-m", "true" }) == 0; }

// Runs the current test once more in a child process in a mount namespace of its own, and
// passes when the child's run of it passes; the child's output shows what failed.
inline ::testing::AssertionResult passesInOwnMountNamespace()
{
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const juce::String filter = juce::String (test->test_suite_name()) + "." + test->name();
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName();
    if (! child.start (juce::StringArray { "unshare", "-m", "--propagation", "private", "env",
                                           juce::String (ownMountNamespaceVariable) + "=1", self,
                                           "--gtest_filter=" + filter },
                       juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return ::testing::AssertionFailure() << "the test could not be started again under unshare";
    const auto output = child.readAllProcessOutput();
    child.waitForProcessToFinish (generousMs);
    if (child.getExitCode() != 0 || ! output.contains ("[  PASSED  ] 1 test"))
        return ::testing::AssertionFailure() << "in a mount namespace of its own the test did not pass:\n" << output;
    return ::testing::AssertionSuccess();
}

// Mounts a tmpfs with the options (size=..., ro) on the folder; true when it is mounted.
inline bool mountTmpfs (const juce::File& folder, const std::string& options)
{
    return run ({ "mount", "-t", "tmpfs", "-o", options, "tmpfs", folder.getFullPathName().toStdString() }) == 0;
}

} // namespace testsupport
