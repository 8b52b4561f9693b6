#pragma once
// A throw-away engine build, so a package that cannot convert is refused where it is added
// rather than when it is chosen.

#include "engine/LarynthError.h"

class Pupack_private;

// Prepares an engine of its own for the model at the model's first supported rate (the rate the
// voice-conversion processor uses) and answers the LarynthError; ok when the model supports no
// rate, since there is nothing to build. Touches no other engine, so it may run while others
// process.
int larynthTrialBuild (Pupack_private& model);
