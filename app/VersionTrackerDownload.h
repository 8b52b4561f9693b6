#pragma once

#include <juce_core/juce_core.h>

#include <memory>

// Fetches the version-tracker document. Built for an answer from a server we do not control:
// verified TLS, no redirects, bounded in time and size, no document type declarations.
class VersionTrackerDownload
{
public:
    struct Limits
    {
        int connectTimeoutMs = 5000;
        int deadlineMs = 10000; // for the whole answer, however slowly it trickles in
        size_t maxBytes = 1024 * 1024;
    };

    enum class Failure
    {
        none,
        refusedAddress,
        transport, // no connection, TLS failure, broken transfer
        status,    // anything but 200, redirects included
        timedOut,
        tooLarge,
        doctype,
        tooDeep, // nested deeper than the format ever is, or no plain XML: never parsed
        notXml
    };

    struct Result
    {
        std::unique_ptr<juce::XmlElement> document;
        Failure failure = Failure::none;
    };

    // https addresses, and http to 127.0.0.1 (a local test server), with a host and none of the
    // characters the web-page opener refuses.
    static bool isAcceptedAddress (const juce::String& address);

    static Result download (const juce::String& address, const Limits& limits);

    // The body as text once it has arrived: refused with a DOCTYPE or nested more than
    // maximumDepth levels (the parser and the tree it builds are recursive), else parsed.
    static constexpr long maximumDepth = 64;
    static Result parse (const juce::String& body);
};
