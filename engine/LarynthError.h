#pragma once
// Results of preparing the engine (0 = ready, or nothing to prepare). A package that fails its
// first parse answers larynthPackageError plus the package reader's own code (PupackError), so
// that no package code is read as one of the engine's.

enum LarynthError : int
{
    larynthOk = 0,
    larynthRateNotSupported = 1,     // the model lacks one of the four files of the engine rate
    larynthBuildException = 3,       // an exception ended the build
    larynthNoDeltaWindow = 7,        // "dyn.win" missing or unreadable
    larynthNoData = 9,               // the package has no data source
    larynthModelFileMissing = 10,    // one of the rate's model files missing or unreadable
    larynthBadPitchRatio = 20,       // pitch not a number in [0.5, 2]
    larynthPitchShifterRefused = 21, // the pitch shifter refused the frame length
    larynthPackageError = 100,       // plus the PupackError of the package's first parse
};

// A short English description of a code, for tools and logs.
const char* larynthErrorText (int code);
