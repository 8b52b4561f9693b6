/*
 * Maps each ErrorCode to a fixed English string literal.
 */
#include "toolkit/ErrorCode.h"

namespace orvik
{
const char* errorCodeText (int code)
{
    switch (code)
    {
        case errNone: return "success";
        case errBadArgument: return "bad argument";
        case errFormat: return "archive format error";
        case errState: return "operation not allowed in the current state";
        case errNotOpen: return "stream not open";
        case errNoMemory: return "out of memory";
        case errOpenFile: return "the file cannot be opened";
        case errCloseFile: return "closing the file failed";
        case errSeek: return "seek failed or target out of range";
        case errShortRead: return "short read";
        case errShortWrite: return "short write";
        case errFlush: return "flushing the file failed";
        // Any other value gets this text, including 4, which no code uses.
        default: return "unknown error";
    }
}
} // namespace orvik
