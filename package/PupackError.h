#pragma once
// Results of opening and reading a voice-model package.

enum PupackError : int
{
    pupackOk = 0,
    pupackNoDataToCopy = 4,
    pupackNoData = 9,
    pupackBadDescription = 10,
    pupackReadFailed = 11,
    pupackBadArchive = 12,
};

// A short English description of a code, for tools and logs.
const char* pupackErrorText (int code);
