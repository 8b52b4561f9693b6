#include "app/DiagnosticsDrain.h"

#include "toolkit/Diagnostics.h"

#include <cstdio>

namespace
{
// A desktop program's standard output is nobody's log: every line goes to standard error.
void toStandardError (orvik::diag::Stream, const char* text, void*)
{
    std::fputs (text, stderr);
    std::fflush (stderr);
}
}

DiagnosticsDrain::DiagnosticsDrain()
{
    orvik::diag::setSink (toStandardError, nullptr);
    startTimer (intervalMilliseconds);
}

DiagnosticsDrain::~DiagnosticsDrain()
{
    stopTimer();
    orvik::diag::drain();
}

void DiagnosticsDrain::timerCallback() { orvik::diag::drain(); }
