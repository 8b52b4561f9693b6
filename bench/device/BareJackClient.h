#pragma once
// The least a JACK client can do: four inputs, two outputs, the first input copied to both
// outputs in its callback. It shows how often the server and the machine miss deadlines on
// their own, against which the service's misses are judged.

#include <jack/jack.h>

#include <atomic>
#include <string>

class BareJackClient
{
public:
    BareJackClient() = default;
    BareJackClient (const BareJackClient&) = delete;
    BareJackClient& operator= (const BareJackClient&) = delete;
    ~BareJackClient() { close(); }

    // Opens the client on the default server, activates it and connects it to the system
    // ports (and its first input also to the source port, when given). False on any failure.
    bool open (const std::string& sourcePort);
    void close();

    // Deadlines the server missed while this client was active.
    int getXRunCount() const { return xruns.load(); }

private:
    static int processCallback (jack_nframes_t frames, void* self);
    static int xrunCallback (void* self);

    jack_client_t* client = nullptr;
    jack_port_t* inputs[4] = {};
    jack_port_t* outputs[2] = {};
    std::atomic<int> xruns { 0 };
};
