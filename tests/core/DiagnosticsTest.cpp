/*
 * Checks the diagnostics sink: setSink registers a callback that receives each formatted line with
 * its stream, post queues lines and print delivers them. The queue holds 256 lines, drops anything
 * beyond that and counts the drops, and drain delivers what is queued. CaptureScope installs a
 * capturing sink for one test and removes it on exit, so no test writes into another's storage.
 */
#include "toolkit/Diagnostics.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace
{
struct Captured
{
    std::vector<std::pair<orvik::diag::Stream, std::string>> lines;
};

void capture (orvik::diag::Stream stream, const char* text, void* context)
{
    // context is the Captured passed to setSink; each call appends one line.
    static_cast<Captured*> (context)->lines.emplace_back (stream, text);
}

struct CaptureScope
{
    Captured captured;
    CaptureScope() { orvik::diag::setSink (capture, &captured); }
    // Clearing the sink keeps it from pointing at a Captured that has been destroyed.
    ~CaptureScope() { orvik::diag::setSink (nullptr, nullptr); }
};
} // namespace

TEST (Diagnostics, PostedLinesComeOutInOrderBeforeLaterPrints)
{
    CaptureScope scope;
    orvik::diag::post (orvik::diag::Stream::err, "underrun %d\n", 1);
    orvik::diag::post (orvik::diag::Stream::out, "ratio %.2f\n", 0.5);
    orvik::diag::print (orvik::diag::Stream::out, "build %s\n", "done");

    // No drain is called, yet all three lines are present, so print delivered the two queued lines
    // before its own.
    ASSERT_EQ (scope.captured.lines.size(), 3u);
    EXPECT_EQ (scope.captured.lines[0].first, orvik::diag::Stream::err);
    EXPECT_EQ (scope.captured.lines[0].second, "underrun 1\n");
    EXPECT_EQ (scope.captured.lines[1].second, "ratio 0.50\n");
    EXPECT_EQ (scope.captured.lines[2].second, "build done\n");
}

TEST (Diagnostics, FullQueueDropsInsteadOfBlocking)
{
    CaptureScope scope;
    auto before = orvik::diag::droppedCount();
    for (int i = 0; i < 300; ++i)
        orvik::diag::post (orvik::diag::Stream::out, "%d\n", i);
    // 300 posts with no drain leave 300 - 256 = 44 dropped; the count is compared with the earlier
    // reading rather than assumed to start at zero.
    EXPECT_EQ (orvik::diag::droppedCount() - before, 300u - 256u);
    orvik::diag::drain();
    ASSERT_EQ (scope.captured.lines.size(), 256u);
    EXPECT_EQ (scope.captured.lines.front().second, "0\n");
    // The drops fall on the newest lines: 0 through 255 are kept.
    EXPECT_EQ (scope.captured.lines.back().second, "255\n");
}

TEST (Diagnostics, ManyPostersLoseNothingThatFits)
{
    CaptureScope scope;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back (
            [t]
            {
                for (int i = 0; i < 50; ++i)
                    orvik::diag::post (orvik::diag::Stream::out, "%d:%d\n", t, i);
            });
    for (auto& t : threads)
        t.join();
    orvik::diag::drain();
    // 4 threads of 50 posts give 200 lines, under the 256-line limit, so none may be lost.
    EXPECT_EQ (scope.captured.lines.size(), 200u);
}
