#pragma once
// ppc-tool convert: a WAV file through the voice-conversion engine, to hear what a package does.

// The arguments after "convert"; returns the process exit code (0 done, 1 failed, 2 bad usage).
int convertCommand (int argc, char** argv);

// The usage lines of the command, for the tool's own usage text.
const char* convertUsage();
