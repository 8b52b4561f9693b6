#pragma once
// Result codes shared by the byte streams and the tar archive; 0 means success.

namespace orvik
{
enum ErrorCode : int
{
    errNone = 0,
    errBadArgument = 1,
    errFormat = 2,
    errState = 3,
    errNotOpen = 5,
    errNoMemory = 6,
    errOpenFile = 7,
    errCloseFile = 8,
    errSeek = 9,
    errShortRead = 10,
    errShortWrite = 11,
    errFlush = 12,
};

// A short English description of a code, for tools and logs.
const char* errorCodeText (int code);
} // namespace orvik
