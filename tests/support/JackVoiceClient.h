#pragma once
// For tests that hold a JACK server (JackTestSupport.h): a client that plays into the
// application's inputs and records what its outputs play.

#include <jack/jack.h>

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

namespace testsupport
{

// A JACK client of the test's own: plays one period of a voice in a loop from its output port
// and records what reaches its input port. The library is loaded at run time, as the audio
// service's own JACK device does.
class JackVoiceClient
{
public:
    JackVoiceClient (std::vector<float> voicePeriod, size_t captureLength)
        : period (std::move (voicePeriod))
        , captured (captureLength, 0.0f)
    {
        // Never unloaded: the library's static objects would otherwise count as leaks.
        library = dlopen ("libjack.so.0", RTLD_NOW | RTLD_NODELETE);
        if (library == nullptr || ! resolve())
            return;

        jack_status_t status {};
        client = open ("parlune-voice", JackNoStartServer, &status);
        if (client == nullptr)
            return;

        voiceOut = registerPort (client, "voice", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        captureIn = registerPort (client, "capture", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        if (voiceOut == nullptr || captureIn == nullptr || setProcess (client, &JackVoiceClient::process, this) != 0
            || setXrun (client, &JackVoiceClient::xrun, this) != 0 || activate (client) != 0)
            return;

        rate = (double) sampleRateOf (client);
        active = true;
    }

    ~JackVoiceClient()
    {
        if (client != nullptr)
            closeClient (client);
        if (library != nullptr)
            dlclose (library);
    }

    bool isActive() const { return active; }
    double getSampleRate() const { return rate; }
    std::string voicePort() const { return portName (voiceOut); }
    std::string capturePort() const { return portName (captureIn); }
    bool connectPorts (const std::string& source, const std::string& destination)
    {
        return connect (client, source.c_str(), destination.c_str()) == 0;
    }

    // Records the next captureLength samples, from the start of the buffer; does nothing while a
    // recording is under way.
    void startCapture()
    {
        if (capturing.load())
            return;
        written.store (0);
        capturing.store (true);
    }
    // Samples recorded so far by the recording under way; those before it may be read meanwhile.
    size_t capturedSoFar() const { return written.load(); }
    // Where in the recording the server reported an xrun (a cycle late or lost: the recording may
    // skip there), at most xrunsKept of them.
    std::vector<size_t> xrunPositions() const
    {
        std::vector<size_t> positions;
        for (size_t i = 0; i < std::min (xrunCount.load(), xrunsKept); ++i)
            positions.push_back (xruns[i].load());
        return positions;
    }
    size_t xrunsReported() const { return xrunCount.load(); }
    // Whether the voice plays (else silence goes out, and the voice goes on where it stopped).
    void setSounding (bool on) { sounding.store (on); }
    // The highest magnitude that reached the capture port since the last call (or the start).
    float takePeak() { return peak.exchange (0.0f); }
    bool captureComplete() const { return ! capturing.load() && written.load() == captured.size(); }
    const std::vector<float>& getCaptured() const { return captured; }

private:
    // The server's notification thread.
    static int xrun (void* arg)
    {
        auto& self = *static_cast<JackVoiceClient*> (arg);
        const auto n = self.xrunCount.fetch_add (1);
        if (n < xrunsKept)
            self.xruns[n].store (self.written.load());
        return 0;
    }

    static int process (jack_nframes_t frames, void* arg)
    {
        auto& self = *static_cast<JackVoiceClient*> (arg);
        auto* out = static_cast<float*> (self.getBuffer (self.voiceOut, frames));
        const bool sounding = self.sounding.load();
        if (! sounding)
            std::fill (out, out + frames, 0.0f);
        for (jack_nframes_t i = 0; i < frames && sounding; ++i)
        {
            out[i] = self.period[self.phase];
            self.phase = (self.phase + 1) % self.period.size();
        }

        const auto* in = static_cast<const float*> (self.getBuffer (self.captureIn, frames));
        float loudest = 0.0f;
        for (jack_nframes_t i = 0; i < frames; ++i)
            loudest = std::max (loudest, std::abs (in[i]));
        for (float seen = self.peak.load(); loudest > seen && ! self.peak.compare_exchange_weak (seen, loudest);)
        {
        }

        if (self.capturing.load())
        {
            const auto start = self.written.load();
            const auto count = std::min ((size_t) frames, self.captured.size() - start);
            std::copy (in, in + count, self.captured.begin() + (long) start);
            self.written.store (start + count);
            if (start + count == self.captured.size())
                self.capturing.store (false); // written is the caller's again
        }
        return 0;
    }

    template <typename Function>
    bool find (Function& f, const char* name)
    {
        f = reinterpret_cast<Function> (dlsym (library, name));
        return f != nullptr;
    }

    bool resolve()
    {
        return find (open, "jack_client_open") && find (closeClient, "jack_client_close")
               && find (registerPort, "jack_port_register") && find (setProcess, "jack_set_process_callback")
               && find (activate, "jack_activate") && find (connect, "jack_connect")
               && find (getBuffer, "jack_port_get_buffer") && find (nameOf, "jack_port_name")
               && find (sampleRateOf, "jack_get_sample_rate") && find (setXrun, "jack_set_xrun_callback");
    }

    std::string portName (jack_port_t* port) const { return port != nullptr ? nameOf (port) : ""; }

    decltype (&jack_client_open) open = nullptr;
    decltype (&jack_client_close) closeClient = nullptr;
    decltype (&jack_port_register) registerPort = nullptr;
    decltype (&jack_set_process_callback) setProcess = nullptr;
    decltype (&jack_activate) activate = nullptr;
    decltype (&jack_connect) connect = nullptr;
    decltype (&jack_port_get_buffer) getBuffer = nullptr;
    decltype (&jack_port_name) nameOf = nullptr;
    decltype (&jack_get_sample_rate) sampleRateOf = nullptr;
    decltype (&jack_set_xrun_callback) setXrun = nullptr;

    void* library = nullptr;
    jack_client_t* client = nullptr;
    jack_port_t* voiceOut = nullptr;
    jack_port_t* captureIn = nullptr;
    double rate = 0;
    bool active = false;

    // Touched by JACK's process thread only, apart from the atomics.
    const std::vector<float> period;
    size_t phase = 0;
    std::vector<float> captured;
    std::atomic<bool> sounding { true };
    std::atomic<bool> capturing { false };
    std::atomic<size_t> written { 0 };
    static constexpr size_t xrunsKept = 256;
    std::array<std::atomic<size_t>, xrunsKept> xruns {};
    std::atomic<size_t> xrunCount { 0 };
    std::atomic<float> peak { 0.0f };
};

} // namespace testsupport
