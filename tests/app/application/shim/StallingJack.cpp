// Found by the program in place of the JACK client library (the tests put its folder first on
// LD_LIBRARY_PATH, where the program looks for "libjack.so.0"): a server that has stopped
// answering. A client opens and sees no ports, and closing it never returns, as a client of such
// a server once stayed inside jack_client_close.

#include <jack/jack.h>

#include <unistd.h>

namespace
{
char client;
}

extern "C" jack_client_t* jack_client_open (const char*, jack_options_t, jack_status_t* status, ...)
{
    if (status != nullptr)
        *status = {};
    return reinterpret_cast<jack_client_t*> (&client);
}

extern "C" int jack_client_close (jack_client_t*)
{
    for (;;)
        ::sleep (1000);
}

extern "C" const char** jack_get_ports (jack_client_t*, const char*, const char*, unsigned long) { return nullptr; }

extern "C" void jack_free (void*) {}
