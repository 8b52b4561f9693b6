/*
 * Maps each PupackError code to a fixed English text; any other value, negative ones included,
 * gets the unknown-error text.
 */
#include "package/PupackError.h"

const char* pupackErrorText (int code)
{
    switch (code)
    {
        case pupackOk: return "success";
        case pupackNoDataToCopy: return "the package has no data to copy";
        case pupackNoData: return "the file cannot be opened or holds no such data";
        // One code covers every description failure, from unparsable JSON to overlong texts to
        // unusable entries.
        case pupackBadDescription:
            return "model.json is missing or invalid, a text in it is too long, or an entry is missing or unusable";
        case pupackReadFailed: return "reading or writing an entry failed";
        case pupackBadArchive: return "not a valid package archive";
        default: return "unknown error";
    }
}
