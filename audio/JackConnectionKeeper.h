#pragma once

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

namespace ambrel
{

// Keeps the connections other programs made to the program's JACK ports across a closing of its
// JACK client. The framework's JACK device opens a new client on every opening and connects only
// the ports of the device it was opened on, so whatever a patchbay or a player had connected
// would be gone after another device type and back, or a routing change. The ports are reached
// through a client of the keeper's own, with the JACK library loaded at run time as the
// framework loads it. Message thread only.
class JackConnectionKeeper : private juce::AsyncUpdater
{
public:
    JackConnectionKeeper();
    ~JackConnectionKeeper() override;

    // While the program's client is still open: notes every connection of its ports, except
    // those to the clients named, whose connections the device makes itself on opening. An
    // earlier record is replaced, and dropped when the ports cannot be read; one still waiting to
    // be restored is kept.
    void record (const juce::StringArray& deviceClients);

    // Soon after the program's client opened again: connects what was recorded, where both
    // ports still exist and are not connected yet.
    void restoreSoon();

    // What restoreSoon does, at once; the number of connections made.
    int restore();

    int getNumRecorded() const noexcept { return (int) recorded.size(); }

private:
    void handleAsyncUpdate() override;

    struct Connection
    {
        juce::String ownPort;   // the port's name within the program's client, "in_3"
        juce::String otherPort; // full name, "player:out_L"
        bool ownIsInput = false;
    };
    std::vector<Connection> recorded;

    class Client;
    std::unique_ptr<Client> client;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackConnectionKeeper)
};

} // namespace ambrel
