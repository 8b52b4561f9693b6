#pragma once
// A private X server (Xvfb) of a chosen size for one test or benchmark, and a plain Xlib client
// of it that finds, measures, closes and captures the windows a program maps there. The server
// has no window manager: windows are children of the root window, their bounds are their client
// areas, and the keyboard focus is set by XSetInputFocus.

#include "tests/support/JackTestSupport.h"

#include <juce_graphics/juce_graphics.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace testsupport
{

// Started in the constructor; DISPLAY names it while it lives.
class VirtualDisplay
{
public:
    // The screen's size as "WIDTHxHEIGHT"; the display's name (":N") when it must be that one,
    // else the first free one.
    explicit VirtualDisplay (const std::string& screen = "1920x1080", const std::string& fixedName = {})
    {
        if (const char* previous = std::getenv ("DISPLAY"))
            oldDisplay = previous;

        int fds[2];
        if (::pipe (fds) != 0)
            return;

        std::vector<std::string> arguments { "Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset",
                                             "-screen", "0", screen + "x24" };
        if (! fixedName.empty())
            arguments.insert (arguments.begin() + 1, fixedName);
        pid = spawnWith (arguments,
                         [&fds] (posix_spawn_file_actions_t& actions)
                         {
                             posix_spawn_file_actions_adddup2 (&actions, fds[1], 3);
                             posix_spawn_file_actions_addopen (&actions, 2, "/dev/null", O_WRONLY, 0);
                         });
        ::close (fds[1]);

        std::string number;
        pollfd p { fds[0], POLLIN, 0 };
        char c = 0;
        while (::poll (&p, 1, generousMs) > 0 && ::read (fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close (fds[0]);

        if (number.empty())
            return;

        name = ":" + number;
        ::setenv ("DISPLAY", name.c_str(), 1);
        internWindowManagerAtoms();
    }

    ~VirtualDisplay()
    {
        stop (pid);
        if (oldDisplay.has_value())
            ::setenv ("DISPLAY", oldDisplay->c_str(), 1);
        else
            ::unsetenv ("DISPLAY");
    }

    VirtualDisplay (const VirtualDisplay&) = delete;
    VirtualDisplay& operator= (const VirtualDisplay&) = delete;

    bool isRunning() const { return ! name.empty(); }
    std::string name;

private:
    // A bare server knows only the predefined atoms, and the framework looks the window-manager
    // protocol atoms up without creating them; a desktop session has made them long before.
    void internWindowManagerAtoms() const
    {
        if (auto* display = XOpenDisplay (name.c_str()))
        {
            for (auto* atom :
                 { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE" })
                XInternAtom (display, atom, False);
            XCloseDisplay (display);
        }
    }

    pid_t pid = -1;
    std::optional<std::string> oldDisplay;
};

// One connection to the display DISPLAY names.
class XSession
{
public:
    XSession()
        : display (XOpenDisplay (nullptr))
    {
        // Windows of the program under test come and go at any moment: a request about one
        // that is gone fails, and Xlib's default handler would end the test.
        XSetErrorHandler ([] (::Display*, XErrorEvent*) { return 0; });
    }

    ~XSession()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    XSession (const XSession&) = delete;
    XSession& operator= (const XSession&) = delete;

    bool isOpen() const { return display != nullptr; }

    // The mapped top-level window of that title, or 0.
    Window findWindow (const std::string& title) const
    {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        Window found = 0;

        if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) != 0)
        {
            for (unsigned int i = 0; i < count && found == 0; ++i)
                if (isViewable (children[i]) && titleOf (children[i]) == title)
                    found = children[i];
            XFree (children);
        }
        return found;
    }

    Window waitForWindow (const std::string& title, int milliseconds = programStartMs) const
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (milliseconds);
        for (;;)
        {
            if (auto window = findWindow (title))
                return window;
            if (std::chrono::steady_clock::now() > end)
                return 0;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
    }

    bool isViewable (Window window) const
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (display, window, &attributes) != 0 && attributes.map_state == IsViewable;
    }

    // The UTF-8 title, else the plain one (the framework sets only that, in the UTF-8 encoding).
    std::string titleOf (Window window) const
    {
        std::string title;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        const auto utf8Name = XInternAtom (display, "_NET_WM_NAME", False);
        if (XGetWindowProperty (display, window, utf8Name, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                                &remaining, &data)
                == Success
            && data != nullptr)
        {
            title.assign (reinterpret_cast<const char*> (data), count);
            XFree (data);
        }

        XTextProperty text {};
        if (title.empty() && XGetWMName (display, window, &text) != 0 && text.value != nullptr)
        {
            title.assign (reinterpret_cast<const char*> (text.value), text.nitems);
            XFree (text.value);
        }
        return title;
    }

    juce::Rectangle<int> boundsOf (Window window) const
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, window, &attributes) == 0)
            return {};
        int x = 0, y = 0;
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }

    // What a window manager sends when the user clicks the close button.
    void requestClose (Window window) const
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
        XFlush (display);
    }

    // Moves the pointer within the window. The framework reads its events when its connection
    // has data; an event that an Xlib call of its own has already queued waits for the next one,
    // which on a desktop the pointer soon brings.
    void movePointer (Window window)
    {
        pointerStep = (pointerStep + 1) % 8;
        XWarpPointer (display, 0, window, 0, 0, 0, 0, 10 + pointerStep, 10 + pointerStep);
        XFlush (display);
    }

    // A window of this client's own, mapped and made the focus window.
    Window mapOtherWindow (const std::string& title = "other-client")
    {
        auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 200, 100, 0, 0, 0);
        XStoreName (display, window, title.c_str());
        XMapWindow (display, window);
        XSync (display, False);
        return window;
    }

    // The window's pixels as they are on the screen.
    juce::Image capture (Window window) const
    {
        const auto bounds = boundsOf (window);
        if (bounds.isEmpty())
            return {};
        auto* image = XGetImage (display, window, 0, 0, (unsigned int) bounds.getWidth(),
                                 (unsigned int) bounds.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return {};

        juce::Image result (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), false);
        juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < bounds.getHeight(); ++y)
            for (int x = 0; x < bounds.getWidth(); ++x)
            {
                const auto value = XGetPixel (image, x, y);
                pixels.setPixelColour (x, y,
                                       juce::Colour ((juce::uint8) ((value >> 16) & 0xff),
                                                     (juce::uint8) ((value >> 8) & 0xff),
                                                     (juce::uint8) (value & 0xff)));
            }
        XDestroyImage (image);
        return result;
    }

    ::Display* get() const { return display; }

private:
    ::Display* display = nullptr;
    int pointerStep = 0;
};

} // namespace testsupport

// Xlib's short macro names clash with the framework's and GoogleTest's names.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Always
#undef Success
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef Expose
#undef Complex
#undef CursorShape
