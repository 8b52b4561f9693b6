#pragma once

class Pupack;

namespace ambrel
{

// Where the selection sends the chosen voice model and its per-package values: the audio
// service implements it. Message thread only.
class VoiceModelOutput
{
public:
    virtual ~VoiceModelOutput() = default;

    // The package stays owned by the caller, which keeps it alive until it hands over another
    // one (or none).
    virtual bool setPupack (Pupack* package) = 0;
    virtual void setOffsetDecibel (float decibels) = 0;
    virtual void setCoefficientGV (float coefficient) = 0;
    virtual bool setLarynthBypassed (bool bypassed) = 0;
};

} // namespace ambrel
