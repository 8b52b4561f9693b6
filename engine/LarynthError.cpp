/*
 * Maps each engine code to a fixed text. Codes above larynthPackageError lose that offset and are
 * handed to the package reader's own texts.
 */
#include "engine/LarynthError.h"

#include "package/PupackError.h"

const char* larynthErrorText (int code)
{
    switch (code)
    {
        case larynthOk: return "ok";
        case larynthRateNotSupported: return "the model has no files for the engine rate";
        case larynthBuildException: return "the build failed";
        case larynthNoDeltaWindow: return "dyn.win is missing or unreadable";
        case larynthNoData: return "the package has no data";
        case larynthModelFileMissing: return "a model file is missing or unreadable";
        case larynthBadPitchRatio: return "the pitch ratio is not within [0.5, 2]";
        case larynthPitchShifterRefused: return "the pitch shifter cannot serve the frame length";
        // 105 becomes pupackErrorText (5). Exactly 100, and any other unlisted code, give "unknown
        // error".
        default: return code > larynthPackageError ? pupackErrorText (code - larynthPackageError) : "unknown error";
    }
}
