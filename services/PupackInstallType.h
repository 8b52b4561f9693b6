#pragma once

// Where a listed package came from.
enum PupackInstallType : int
{
    pupackBundled = 0,    // written out from the application into "BundleData"
    pupackAppended = 1,   // copied into "AppendData" by an install (normal run mode)
    pupackReferenced = 2, // used in place, remembered in the path list (client and develop run modes)
};
