#pragma once
// Remote control in tests: a command sink that records what arrives, and free UDP ports.

#include "services/CommandSink.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace testsupport
{

class RecordingSink : public ambrel::CommandSink
{
public:
    bool performCommand (int commandID) override
    {
        commands.push_back (commandID);
        return true;
    }

    std::vector<int> commands;
};

inline int freeUdpPort()
{
    juce::DatagramSocket probe;
    probe.bindToPort (0, "127.0.0.1");
    return probe.getBoundPort();
}

inline bool isUdpPortTaken (int port)
{
    juce::DatagramSocket probe;
    probe.setEnablePortReuse (false);
    return ! probe.bindToPort (port, "127.0.0.1");
}

} // namespace testsupport
