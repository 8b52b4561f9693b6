#pragma once
// The frame converter: every hop is shifted into an analysis frame, analysed into a mel-cepstrum,
// mapped through three GMM maps with low-delay parameter generation, sharpened by the
// global-variance post-filter, and a delayed hop of the input itself is filtered with the MLSA
// filter of the resulting spectral difference. One converter per engine build; it shares nothing
// with any other converter, and pushFrame/popSample allocate nothing.

#include "engine/Dvec.h"
#include "engine/FeatClass.h"
#include "engine/GaussRandom.h"
#include "engine/GmmMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class RTVC_CLASS
{
public:
    static constexpr int historySlots = 20;
    static constexpr int windowCopyBytes = 256;
    // Digital silence is replaced by Gaussian noise of this scale (1 / 131070).
    static constexpr double silenceNoiseScale = 7.629510948348211e-6;
    static constexpr double clipLimit = 32767.0;

    // dynWin: the wrapped "dyn.win" buffer, copied. status() is not 0 when it is not a wrapped
    // buffer, does not fit the copy or is no window the generators can take.
    RTVC_CLASS (double fs, double frameMs, double hopMs, int fftLength, int order, int delay, double alpha,
                const unsigned char* dynWin);
    ~RTVC_CLASS();
    RTVC_CLASS (const RTVC_CLASS&) = delete;
    RTVC_CLASS& operator= (const RTVC_CLASS&) = delete;

    int status() const { return windowStatus; }
    const unsigned char* windowBuffer() const { return windowCopy; }

    // Builds the three maps (with this converter's window copy) and the GV matrix from wrapped
    // buffers, writing the build's lines. Returns 0, or the first ModelFileError; on an error
    // the converter keeps no model.
    int setModel (const unsigned char* gmm, const unsigned char* intra, const unsigned char* diff,
                  const unsigned char* gvpf);

    // The parts of setModel: maps must agree on the mixture count; the GV matrix (owned from
    // here on) needs at least 2 rows of D values.
    int setMaps (std::unique_ptr<GMMMAP> gmm, std::unique_ptr<GMMMAP> intra, std::unique_ptr<GMMMAP> diff);
    int setGvMatrix (DMAT* gv);

    void setGain (double value) { gain = value; }
    void setClipping (bool on) { clipping = on; }
    void setGvWeight (double value) { gvWeight = value; }
    // Share of the previous frame's filter cepstrum kept in the one the synthesis filter takes
    // (0, the default, keeps none).
    void setFilterSmoothing (double share) { filterSmoothing = share; }
    double getGain() const { return gain; }
    double getGvWeight() const { return gvWeight; }
    double getFilterSmoothing() const { return filterSmoothing; }

    // One hop of shiftl samples in; converts the newest frame.
    void pushFrame (const double* hop);
    // One converted sample; 0 until the first converted hop has been written.
    double popSample();

    // Samples from a sample pushed to the same sample popped, when every pushFrame is followed by
    // shiftl popSample calls: the hop the filter takes lies inside the frame, and waits in the
    // history for the generators' delay.
    int latency() const;

    const FEAT_CLASS& features() const { return *feat; }
    // The last frame's post-filtered difference cepstrum (D + 1 values, element 0 stays 0), before
    // the smoothing over frames that gives the synthesis filter's.
    const std::vector<double>& filterCepstrum() const { return filterMc; }
    const std::vector<double>& synthesisCepstrum() const { return synthesisMc; }

    const double samplingRate;
    const int framel;
    const int shiftl;
    const int fftLength;
    const int order;
    const int delay;
    const float alpha;

private:
    void convertFrame (double* frame);
    // Where in the frame the hop the filter takes starts.
    int residualStart() const { return framel / 2 - shiftl / 2; }
    // Hops between writing a hop to the history and reading it back.
    int historyLag() const { return (delay % historySlots + historySlots) % historySlots; }

    int windowStatus = 0;
    unsigned char windowCopy[windowCopyBytes] = {};
    std::unique_ptr<FEAT_CLASS> feat;
    std::vector<double> current, previous, residual, mc, previousMc, joint, intraOut, filterMc, synthesisMc, outputHop;
    std::vector<double> history;
    int historyWrite = 0;
    int historyRead = 0;
    std::unique_ptr<GMMMAP> gmmMap, intraMap, diffMap;
    DMAT* gvMatrix = nullptr;
    double gain = 1.0;
    bool clipping = false;
    double gvWeight = 1.0;
    double filterSmoothing = 0.0;
    GaussRandomState noise;
    std::vector<double> ring;
    std::uint32_t ringMask = 0;
    std::uint32_t writeCounter = 0;
    std::uint32_t readCounter = 0;
    int started = -1;
};
