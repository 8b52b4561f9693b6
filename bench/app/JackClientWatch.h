#pragma once
// A JACK client of the bench's own that notes every other client registering with the server, so
// that a start of the program can be seen to open its clients: the device's one, and the one the
// framework's device type opens to list the server's ports.

#include <jack/jack.h>

#include <dlfcn.h>

#include <mutex>
#include <utility>
#include <string>
#include <vector>

class JackClientWatch
{
public:
    JackClientWatch()
    {
        library = dlopen ("libjack.so.0", RTLD_NOW | RTLD_NODELETE);
        if (library == nullptr || ! resolve())
            return;

        jack_status_t status {};
        client = open ("parlune-bench-watch", JackNoStartServer, &status);
        if (client == nullptr)
            return;

        watching = setCallback (client, &JackClientWatch::registration, this) == 0 && activate (client) == 0;
    }

    ~JackClientWatch()
    {
        if (client != nullptr)
            closeClient (client);
        if (library != nullptr)
            dlclose (library);
    }

    JackClientWatch (const JackClientWatch&) = delete;
    JackClientWatch& operator= (const JackClientWatch&) = delete;

    bool isWatching() const { return watching; }

    // The names of the clients registered since the last call, in order.
    std::vector<std::string> takeRegistered()
    {
        const std::lock_guard<std::mutex> guard (lock);
        return std::exchange (registered, {});
    }

private:
    static void registration (const char* name, int registering, void* arg)
    {
        auto& self = *static_cast<JackClientWatch*> (arg);
        if (registering == 0 || name == nullptr)
            return;
        const std::lock_guard<std::mutex> guard (self.lock);
        // The bench's own speech client is not the program's.
        if (std::string (name).rfind ("parlune-", 0) != 0)
            self.registered.emplace_back (name);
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
               && find (setCallback, "jack_set_client_registration_callback") && find (activate, "jack_activate");
    }

    decltype (&jack_client_open) open = nullptr;
    decltype (&jack_client_close) closeClient = nullptr;
    decltype (&jack_set_client_registration_callback) setCallback = nullptr;
    decltype (&jack_activate) activate = nullptr;

    void* library = nullptr;
    jack_client_t* client = nullptr;
    bool watching = false;

    std::mutex lock;
    std::vector<std::string> registered;
};
