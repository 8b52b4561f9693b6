/*
 * Forwards each public call to the private implementation, which holds all the engine's state. The
 * gate and limiter switches write fields directly. buildEngine reads them, so they change the
 * chain only at the next prepare().
 */
#include "engine/Larynth.h"

#include "engine/Larynth_private.h"

// impl is created here and never reset, so every forwarder below may dereference it.
Larynth::Larynth()
    : impl (std::make_unique<Larynth_private>())
{
}
Larynth::~Larynth() = default;

void Larynth::setModel (Pupack_private* model) { impl->setModel (model); }
void Larynth::setSampleRate (double rate) { impl->setSampleRate (rate); }
void Larynth::setGvCoefficient (double value) { impl->setGvCoefficient (value); }
void Larynth::setNoiseGateLevel (double level) { impl->setNoiseGateLevel (level); }
void Larynth::setNoiseGateEnabled (bool on) { impl->noiseGateEnabled = on; }
void Larynth::setAdaptiveLimiterEnabled (bool on) { impl->adaptiveLimiterEnabled = on; }
int Larynth::prepare() { return impl->prepare(); }
int Larynth::process (double* samples, int count) { return impl->process (samples, count); }
double Larynth::getSampleRate() const { return impl->sampleRate; }
double Larynth::getGvCoefficient() const { return impl->gvCoefficient; }
double Larynth::getNoiseGateLevel() const { return impl->noiseGateLevel; }
bool Larynth::isNoiseGateEnabled() const { return impl->noiseGateEnabled; }
bool Larynth::isAdaptiveLimiterEnabled() const { return impl->adaptiveLimiterEnabled; }
bool Larynth::isReady() const { return impl->engineReady; }
// Reads the silence idler of the last build.
bool Larynth::isResting() const { return impl->getSilenceIdle().isResting(); }
bool Larynth::isStarting() const { return impl->isStarting(); }
