#include "engine/LarynthTrialBuild.h"

#include "engine/Larynth.h"
#include "package/Pupack_private.h"

int larynthTrialBuild (Pupack_private& model)
{
    const bool parsed = model.ensureParsed();
    if (parsed && model.getSupportedRates().empty())
        return larynthOk;

    // An unparsed model answers its package error from prepare.
    Larynth engine;
    engine.setModel (&model);
    if (parsed)
        engine.setSampleRate (model.getSupportedRates().front());
    return engine.prepare();
}
