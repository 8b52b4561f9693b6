/*
 * Opens a JACK client with four inputs and two outputs, installs the process and xrun callbacks,
 * activates it, then wires it to the system ports. The process callback copies the first input to
 * both outputs, and the xrun callback counts missed deadlines. Calling close deactivates the
 * client before closing it, and a second call does nothing.
 */
#include "bench/device/BareJackClient.h"

#include <cstring>

bool BareJackClient::open (const std::string& sourcePort)
{
    // Reopening first closes any earlier client, so one object holds at most one client, and the
    // count restarts at zero.
    close();
    xruns = 0;
    jack_status_t status {};
    client = jack_client_open ("bare-passthrough", JackNoStartServer, &status);
    if (client == nullptr)
        return false;

    bool ok = true;
    // Because ok short-circuits, once one registration fails no further ports are registered.
    for (int i = 0; i < 4; ++i)
        ok = ok
             && (inputs[i] = jack_port_register (client, ("in_" + std::to_string (i + 1)).c_str(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0))
                    != nullptr;
    for (int i = 0; i < 2; ++i)
        ok = ok
             && (outputs[i] = jack_port_register (client, ("out_" + std::to_string (i + 1)).c_str(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0))
                    != nullptr;
    ok = ok && jack_set_process_callback (client, processCallback, this) == 0
         && jack_set_xrun_callback (client, xrunCallback, this) == 0 && jack_activate (client) == 0;
    if (! ok)
    {
        // The half-built client is closed on failure, leaving client null.
        close();
        return false;
    }

    // Wired as the service's device is: every capture port in, both playback ports out.
    const std::string self = jack_get_client_name (client);
    // Connection results are ignored, so open still returns true when a system port is absent.
    for (int i = 0; i < 4; ++i)
        jack_connect (client, ("system:capture_" + std::to_string (i + 1)).c_str(),
                      (self + ":in_" + std::to_string (i + 1)).c_str());
    for (int i = 0; i < 2; ++i)
        jack_connect (client, (self + ":out_" + std::to_string (i + 1)).c_str(),
                      ("system:playback_" + std::to_string (i + 1)).c_str());
    if (! sourcePort.empty())
        jack_connect (client, sourcePort.c_str(), (self + ":in_1").c_str());
    return true;
}

void BareJackClient::close()
{
    if (client == nullptr)
        return;
    jack_deactivate (client);
    jack_client_close (client);
    client = nullptr;
}

int BareJackClient::processCallback (jack_nframes_t frames, void* self)
{
    auto& c = *static_cast<BareJackClient*> (self);
    const auto* in = static_cast<const float*> (jack_port_get_buffer (c.inputs[0], frames));
    // Each output gets frames * sizeof (float) bytes; at 256 frames that is 1024 bytes.
    for (auto* port : c.outputs)
        std::memcpy (jack_port_get_buffer (port, frames), in, frames * sizeof (float));
    return 0;
}

int BareJackClient::xrunCallback (void* self)
{
    ++static_cast<BareJackClient*> (self)->xruns;
    return 0;
}
