#pragma once

namespace ambrel
{

// Where remote control delivers its numbered commands. The command invoker in the application
// layer implements it, so the receiver below it never names the invoker.
class CommandSink
{
public:
    virtual ~CommandSink() = default;

    // Runs the command with this number at once, on the message thread; true when it acted.
    virtual bool performCommand (int commandID) = 0;
};

} // namespace ambrel
