/*
 * Measures how much a trained model changes speech level. The model's mixtures and the delta
 * window are serialised into engine buffers, and the engine's converter is built from the analysis
 * setup with them. The converter input is then pushed one hop at a time, and each output sample's
 * energy is compared with the speaker's original sample at the same index.
 */
#include "tools/voice-models/LevelCheck.h"

#include "engine/ModelFileBuffer.h"
#include "engine/RtvcClass.h"

#include <cmath>
#include <stdexcept>

namespace voicegen
{
double measureLevelGain (const ModelFiles& model, const AnalysisSetup& setup, const std::vector<float>& converterInput,
                         const std::vector<float>& speaker)
{
    const auto& speech = converterInput;
    if (speaker.size() < speech.size())
        throw std::invalid_argument ("the speaker's speech is shorter than the converter's input");
    auto wrap = [] (ModelFileBuffer& buffer, const std::vector<double>& values)
    {
        const std::string bytes = toBytes (values);
        buffer.wrap (bytes.data(), int (bytes.size()));
    };
    ModelFileBuffer window, gmm, intra, diff, gv;
    wrap (window, deltaWindow());
    wrap (gmm, model.gmm);
    wrap (intra, model.intraGmm);
    wrap (diff, model.diffGmm);
    wrap (gv, model.gvpf);

    RTVC_CLASS converter (double (setup.sampleRate), setup.frameMs, 5.0, setup.fftLength, setup.order, setup.mlpgDelay,
                          setup.alpha, window.data);
    if (converter.setModel (gmm.data, intra.data, diff.data, gv.data) != 0)
        throw std::runtime_error ("the engine refuses the trained model");

    const size_t hop = size_t (converter.shiftl);
    // A tenth of a second is left out of both sums, 4410 samples at 44100 Hz, so converter
    // start-up does not count.
    const size_t skip = size_t (setup.sampleRate) / 10;
    std::vector<double> frame (hop);
    double in = 0.0, out = 0.0;
    for (size_t start = 0; start + hop <= speech.size(); start += hop)
    {
        for (size_t i = 0; i < hop; ++i)
            frame[i] = speech[start + i];
        converter.pushFrame (frame.data());
        for (size_t i = 0; i < hop; ++i)
        {
            const double y = converter.popSample();
            if (start + i >= skip)
            {
                in += double (speaker[start + i]) * speaker[start + i];
                out += y * y;
            }
        }
    }
    // The negated comparison also rejects a NaN input sum; all-silent speaker speech gives zero
    // and is refused too.
    if (! (in > 0.0) || ! std::isfinite (out))
        throw std::runtime_error ("the engine gives no usable output for the trained model");
    // Both sums cover the same samples, so the ratio of energies gives the RMS ratio: output
    // energy four times the input gives 2.
    return std::sqrt (out / in);
}
} // namespace voicegen
