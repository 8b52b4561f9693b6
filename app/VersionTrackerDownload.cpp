/*
 * Fetches a document from an accepted address and turns it into an XML tree, or reports one
 * Failure value for the first step that refuses it. download checks the address, then opens a
 * stream that follows no redirects. It reads the body while a Deadline watches it: a watcher
 * thread cancels the stream if the whole answer takes too long. Only a complete 200 answer within
 * maxBytes reaches parse, which screens out a DOCTYPE and over-deep nesting before the XML parser
 * sees the text.
 */
#include "app/VersionTrackerDownload.h"

#include "platform/WebBrowser.h"
#include "toolkit/XmlNesting.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string_view>
#include <thread>

namespace
{
VersionTrackerDownload::Result failed (VersionTrackerDownload::Failure failure)
{
    VersionTrackerDownload::Result result;
    result.failure = failure;
    return result;
}

bool isLoopbackHttp (const juce::String& address)
{
    if (! address.startsWithIgnoreCase ("http://"))
        return false;

    const auto rest = address.substring (7);
    const auto end = rest.indexOfAnyOf ("/?#");
    const auto authority = end < 0 ? rest : rest.substring (0, end);

    if (authority == "127.0.0.1")
        return true;

    const auto port = authority.fromFirstOccurrenceOf ("127.0.0.1:", false, false);
    return authority.startsWith ("127.0.0.1:") && port.isNotEmpty() && port.containsOnly ("0123456789");
}

// Cancels the stream from its own thread when the deadline passes, which ends a connection
// attempt or a read that the framework would otherwise let run for as long as data trickles in.
class Deadline
{
public:
    Deadline (juce::WebInputStream& stream, int milliseconds)
        : watcher (
            [this, &stream, milliseconds]
            {
                std::unique_lock<std::mutex> lock (mutex);
                // With the predicate, wait_for returns false only if the time ran out while
                // finished was still false. It also covers a notify that comes before the wait
                // begins, and spurious wakeups.
                if (! finishedCondition.wait_for (lock, std::chrono::milliseconds (milliseconds),
                                                  [this] { return finished; }))
                {
                    passed = true;
                    stream.cancel();
                }
            })
    {
    }

    // Sets finished under the lock so a waiting watcher returns without cancelling, then joins the
    // watcher. The stream must stay alive until this join.
    ~Deadline()
    {
        {
            std::lock_guard<std::mutex> lock (mutex);
            finished = true;
        }
        finishedCondition.notify_one();
        watcher.join();
    }

    bool hasPassed() const
    {
        std::lock_guard<std::mutex> lock (mutex);
        return passed;
    }

private:
    mutable std::mutex mutex;
    std::condition_variable finishedCondition;
    bool finished = false;
    bool passed = false;
    std::thread watcher; // last, so it starts once the rest is built
};
}

bool VersionTrackerDownload::isAcceptedAddress (const juce::String& address)
{
    if (! platform::isAllowedWebAddress (address))
        return false;

    return address.startsWithIgnoreCase ("https://") || isLoopbackHttp (address);
}

VersionTrackerDownload::Result VersionTrackerDownload::download (const juce::String& address, const Limits& limits)
{
    if (! isAcceptedAddress (address))
        return failed (Failure::refusedAddress);

    // The framework leaves peer and host verification of libcurl switched on.
    juce::WebInputStream stream (juce::URL (address), false);
    stream.withConnectionTimeout (limits.connectTimeoutMs).withNumRedirectsToFollow (0);

    juce::MemoryBlock body;
    Failure failure = Failure::none;

    {
        // Declared after the stream and inside its own block, so the watcher is joined before the
        // stream is destroyed and before the failure is read.
        Deadline deadline (stream, limits.deadlineMs);

        if (! stream.connect (nullptr) || stream.isError())
        {
            failure = Failure::transport;
        }
        else if (stream.getStatusCode() != 200)
        {
            failure = Failure::status;
        }
        else
        {
            char buffer[8192];

            while (! stream.isExhausted() && ! deadline.hasPassed())
            {
                const int count = stream.read (buffer, (int) sizeof (buffer));
                if (count <= 0)
                    break;

                // Checked before appending, so the body never exceeds maxBytes. With the default
                // 1,048,576, a body of exactly that size passes and one byte more is refused.
                if (body.getSize() + (size_t) count > limits.maxBytes)
                {
                    failure = Failure::tooLarge;
                    break;
                }

                body.append (buffer, (size_t) count);
            }

            if (failure == Failure::none && stream.isError())
                failure = Failure::transport;
        }

        // A cancel makes the read fail or stop early, so timedOut replaces whatever failure that
        // caused.
        if (deadline.hasPassed())
            failure = Failure::timedOut;
    }

    if (failure != Failure::none)
        return failed (failure);

    return parse (body.toString());
}

VersionTrackerDownload::Result VersionTrackerDownload::parse (const juce::String& body)
{
    // A document type declaration is where entity expansion bombs live; the format needs none.
    if (body.containsIgnoreCase ("<!DOCTYPE"))
        return failed (Failure::doctype);

    // Nesting is measured on the raw UTF-8 bytes, before the recursive parser ever runs.
    if (! orvik::measureXmlNesting (std::string_view (body.toRawUTF8(), body.getNumBytesAsUTF8()))
              .isWithin (maximumDepth))
        return failed (Failure::tooDeep);

    Result result;
    result.document = juce::XmlDocument::parse (body);

    // The parser returns null for text that is not well-formed XML.
    if (result.document == nullptr)
        result.failure = Failure::notXml;

    return result;
}
