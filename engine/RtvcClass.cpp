/*
 * Converts a stream a hop at a time: pushFrame slides the hop into the frame, and convertFrame
 * maps its mel-cepstrum through the three maps and the GV post-filter. The result filters a
 * delayed input hop, and the output goes into a power-of-two ring that popSample reads. Until
 * setModel succeeds, frames still pass, filtered with the cepstrum already held (zeros at first).
 * The delta window is copied and checked once here, and every map is built on that copy.
 */
#include "engine/RtvcClass.h"

#include "engine/GvMatrix.h"
#include "engine/Mlpg.h"
#include "engine/ModelFileBuffer.h"
#include "toolkit/Diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
using orvik::diag::Stream;
auto sz (int n) { return static_cast<std::size_t> (n); }
constexpr int minimumRing = 512;
} // namespace

// Frame and hop are rounded to samples: at 16000 Hz, 25 ms and 5 ms give framel 400 and shiftl 80.
RTVC_CLASS::RTVC_CLASS (double fs, double frameMs, double hopMs, int fft, int mcepOrder, int generationDelay,
                        double allPass, const unsigned char* dynWin)
    : samplingRate (fs)
    , framel (round_half_away (frameMs * fs / 1000.0))
    , shiftl (round_half_away (hopMs * fs / 1000.0))
    , fftLength (fft)
    , order (mcepOrder)
    , delay (generationDelay)
    , alpha (static_cast<float> (allPass))
{
    feat = std::make_unique<FEAT_CLASS> (fs, frameMs, hopMs, fft, mcepOrder, allPass);

    if (! is_wrapped_model_buffer (dynWin))
        windowStatus = modelFileNotWrapped;
    else if (model_file_size (dynWin) + modelFileHeaderBytes > windowCopyBytes)
    {
        orvik::diag::print (Stream::err, "Error: delta window larger than %d bytes: %s\n",
                            windowCopyBytes - modelFileHeaderBytes, model_file_label (dynWin));
        windowStatus = modelFileWindowTooWide;
    }
    else
    {
        std::memcpy (windowCopy, dynWin, sz (model_file_size (dynWin) + modelFileHeaderBytes));
        // The maps read the window again; refused here, a bad window is not taken for a bad model.
        MLPG_STATE probe (order, delay);
        windowStatus = mlpg_read_windows (probe, windowCopy);
    }

    current.assign (sz (framel), 0.0);
    previous.assign (sz (framel), 0.0);
    residual.assign (sz (shiftl), 0.0);
    mc.assign (sz (order + 1), 0.0);
    previousMc.assign (sz (order + 1), 0.0);
    joint.assign (sz (2 * order), 0.0);
    intraOut.assign (sz (order + 1), 0.0);
    filterMc.assign (sz (order + 1), 0.0);
    synthesisMc.assign (sz (order + 1), 0.0);
    outputHop.assign (sz (shiftl), 0.0);
    history.assign (sz (historySlots) * sz (shiftl), 0.0);
    // Reads trail writes by historyLag slots: with delay 3 the first read is slot 17, and slot 0,
    // written by the first frame, is read by the fourth.
    historyRead = (historySlots - historyLag()) % historySlots;

    // Smallest power of two from 512 holding four hops (shiftl 80 gives 512, 200 gives 1024), so
    // masking a counter picks the slot even after the 32-bit counters wrap.
    std::uint32_t q = minimumRing;
    while (q < 4u * static_cast<std::uint32_t> (shiftl))
        q *= 2;
    ring.assign (q, 0.0);
    ringMask = q - 1;

    orvik::diag::print (Stream::err, "Constractor has been done!\n");
}

RTVC_CLASS::~RTVC_CLASS()
{
    feat.reset();
    orvik::diag::print (Stream::err, "FEAT_CLASS was destructed.\n");
    gmmMap.reset();
    diffMap.reset();
    intraMap.reset();
    dmat_free (gvMatrix);
    orvik::diag::print (Stream::err, "RTVC_CLASS was destructed.\n");
}

// Each map is built and checked in turn, and the first failure is returned; the maps and GV matrix
// in use are replaced only after all four buffers have been read.
int RTVC_CLASS::setModel (const unsigned char* gmm, const unsigned char* intra, const unsigned char* diff,
                          const unsigned char* gvpf)
{
    if (windowStatus != modelFileOk)
        return windowStatus;
    auto gmmNew = std::make_unique<GMMMAP> (order, delay, gmm, windowCopy);
    if (gmmNew->status() != modelFileOk)
        return gmmNew->status();
    orvik::diag::print (Stream::err, "GMM parameter changed into %s\n", model_file_label (gmm));
    auto intraNew = std::make_unique<GMMMAP> (order, delay, intra, windowCopy);
    if (intraNew->status() != modelFileOk)
        return intraNew->status();
    orvik::diag::print (Stream::err, "Intra GMM parameter changed into %s\n", model_file_label (intra));
    auto diffNew = std::make_unique<GMMMAP> (order, delay, diff, windowCopy);
    if (diffNew->status() != modelFileOk)
        return diffNew->status();
    orvik::diag::print (Stream::err, "DIFFGMM parameter changed into %s\n", model_file_label (diff));

    DMAT* gv = nullptr;
    if (auto error = gvpf_read (gvpf, order, gv); error != modelFileOk)
        return error;
    if (auto error = setMaps (std::move (gmmNew), std::move (intraNew), std::move (diffNew)); error != modelFileOk)
    {
        dmat_free (gv);
        return error;
    }
    setGvMatrix (gv);
    orvik::diag::print (Stream::err, "GV is change into %s\n", model_file_label (gvpf));
    return modelFileOk;
}

int RTVC_CLASS::setMaps (std::unique_ptr<GMMMAP> gmm, std::unique_ptr<GMMMAP> intra, std::unique_ptr<GMMMAP> diff)
{
    // A null map is modelFileEmpty; on any refusal the current maps stay in place.
    for (const auto* map : { gmm.get(), intra.get(), diff.get() })
        if (map == nullptr || map->status() != modelFileOk)
            return map == nullptr ? modelFileEmpty : map->status();
    // The index chosen on the first map is used in the other two.
    if (gmm->mixtures() != intra->mixtures() || gmm->mixtures() != diff->mixtures())
    {
        orvik::diag::print (Stream::err, "Error GMM mixture counts differ: %d, %d, %d\n", gmm->mixtures(),
                            intra->mixtures(), diff->mixtures());
        return modelFileMixtureMismatch;
    }
    gmmMap = std::move (gmm);
    intraMap = std::move (intra);
    diffMap = std::move (diff);
    return modelFileOk;
}

int RTVC_CLASS::setGvMatrix (DMAT* gv)
{
    // A refused matrix is freed too, so the matrix is owned here whether or not it is taken.
    if (gv == nullptr || gv->rows < 2 || gv->cols != order)
    {
        dmat_free (gv);
        return modelFileTooFewRows;
    }
    dmat_free (gvMatrix);
    gvMatrix = gv;
    return modelFileOk;
}

// With framel 400 and shiftl 80, samples 80 to 399 of the last frame move to 0 to 319, and the hop
// fills 320 to 399.
void RTVC_CLASS::pushFrame (const double* hop)
{
    const int keep = framel - shiftl;
    std::copy (previous.begin() + shiftl, previous.end(), current.begin());
    for (int j = 0; j < shiftl; ++j)
    {
        // A non-finite sample would stay in the generators' state for good.
        auto v = hop[j];
        current[sz (keep + j)] = std::isfinite (v) ? v : 0.0;
    }
    // Saved before convertFrame, which may put noise in place of digital silence, so the next
    // frame is built from the input as it came.
    std::copy (current.begin(), current.end(), previous.begin());
    convertFrame (current.data());
}

void RTVC_CLASS::convertFrame (double* frame)
{
    if (std::all_of (frame, frame + framel, [] (double v) { return v == 0.0; }))
        for (int i = 0; i < framel; ++i)
            frame[i] = gauss_random (noise, 1.0) * silenceNoiseScale;

    const int centre = residualStart();
    std::copy (frame + centre, frame + centre + shiftl, residual.begin());

    // A frame the analysis cannot resolve keeps the previous cepstrum rather than reach the
    // generators.
    if (! feat->analyze (frame, mc.data()))
        std::copy (previousMc.begin(), previousMc.end(), mc.begin());

    std::copy (residual.begin(), residual.end(),
               history.begin() + static_cast<std::ptrdiff_t> (sz (historyWrite) * sz (shiftl)));
    historyWrite = (historyWrite + 1) % historySlots;

    // The map input is D static coefficients, with element 0 left out, then D deltas, each half
    // the change since the last frame.
    for (int k = 0; k < order; ++k)
    {
        joint[sz (k)] = mc[sz (k + 1)];
        joint[sz (order + k)] = (mc[sz (k + 1)] - previousMc[sz (k + 1)]) * 0.5;
    }
    std::copy (mc.begin(), mc.end(), previousMc.begin());

    if (gmmMap && intraMap && diffMap)
    {
        // This mixture indexes the other two maps, hence the equal counts setMaps demands.
        auto m = gmmMap->selectMixture (joint.data());
        intraMap->convert (m, joint.data(), intraOut.data());
        diffMap->convert (m, joint.data(), filterMc.data());
    }

    const auto* slot = history.data() + sz (historyRead) * sz (shiftl);
    std::copy (slot, slot + shiftl, residual.begin());
    historyRead = (historyRead + 1) % historySlots;

    if (gvMatrix != nullptr)
    {
        const double* scale = gvMatrix->data[0];
        const double* bias = gvMatrix->data[1];
        const double w = gvWeight;
        for (int k = 1; k <= order; ++k)
        {
            // With weight 1, scale 1.2, bias 0, intra 0.5 and difference 0.1, y is 0.6, g is 0.72,
            // and the difference becomes 0.22. Row 0 holds the scales and row 1 the biases, column
            // k - 1 for coefficient k.
            auto y = intraOut[sz (k)] + filterMc[sz (k)];
            auto g = (y * scale[k - 1] + bias[k - 1]) * w + (1.0 - w) * y;
            filterMc[sz (k)] = g - intraOut[sz (k)];
        }
    }

    for (size_t k = 0; k < synthesisMc.size(); ++k)
        synthesisMc[k] += (1.0 - filterSmoothing) * (filterMc[k] - synthesisMc[k]);

    auto n = mlsa_filter_signal (residual.data(), synthesisMc.data(), order, static_cast<double> (alpha), feat->mlsa,
                                 outputHop.data());

    // Gain comes first, so the clip bounds the scaled output.
    if (gain != 1.0)
        for (int i = 0; i < n; ++i)
            outputHop[sz (i)] *= gain;
    if (clipping)
        for (int i = 0; i < n; ++i)
            outputHop[sz (i)] = std::clamp (outputHop[sz (i)], -clipLimit, clipLimit);

    for (int i = 0; i < n; ++i)
        ring[writeCounter++ & ringMask] = outputHop[sz (i)];
    if (writeCounter > 0 && started < 0)
        started = 0;
}

// With framel 400, shiftl 80 and delay 3: 320 - 160 + 3 × 80 = 400 samples.
int RTVC_CLASS::latency() const
{
    // The newest hop fills the end of the frame, framel - shiftl samples in.
    return framel - shiftl - residualStart() + historyLag() * shiftl;
}

double RTVC_CLASS::popSample()
{
    if (started < 0)
        return 0.0;
    // Reads are not checked against writeCounter; the caller keeps them behind by popping shiftl
    // samples per pushFrame.
    return ring[readCounter++ & ringMask];
}
