#pragma once
// The process-wide run mode for the scope, as the run-mode markers would set it; the mode
// before afterwards.

#include "services/AppEnvironment.h"

namespace testsupport
{

class ScopedRunMode
{
public:
    explicit ScopedRunMode (RunMode mode)
        : previous (AppEnvironment::getInstance()->getRunMode())
    {
        AppEnvironment::getInstance()->overrideRunModeForTesting (mode);
    }

    ~ScopedRunMode() { AppEnvironment::getInstance()->overrideRunModeForTesting (previous); }

    ScopedRunMode (const ScopedRunMode&) = delete;
    ScopedRunMode& operator= (const ScopedRunMode&) = delete;

private:
    RunMode previous;
};

} // namespace testsupport
