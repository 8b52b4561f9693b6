/*
 * Implements the convert command. It parses the options, opens a voice package and reads a WAV
 * file mixed down to mono. It then resamples to the first rate the package supports, runs the
 * signal through the Larynth engine in blocks of 512 samples, resamples back to the input rate and
 * writes a mono file of the input's length. Failures inside run return exit code 1 through fail
 * and usage errors return 2 through badUsage. Engine diagnostics go to standard error through a
 * sink installed before run, and are drained after each engine step so they print in order.
 */
#include "tools/ppc-tool/Convert.h"
#include "tools/ppc-tool/FileChecks.h"

#include "engine/Larynth.h"
#include "engine/LarynthError.h"
#include "engine/Larynth_private.h"
#include "engine/RtvcClass.h"
#include "package/Pupack.h"
#include "package/PupackError.h"
#include "toolkit/Diagnostics.h"
#include "toolkit/EscapeControls.h"
#include "toolkit/FileData.h"
#include "toolkit/ReplacementFile.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace
{
// The engine is handed at most this many samples per process call.
constexpr int blockSize = 512;

struct Options
{
    const char* package = nullptr;
    const char* in = nullptr;
    const char* out = nullptr;
    // These defaults match the ones convertUsage prints.
    bool gate = true;
    double gateLevel = 0.005;
    bool limiter = true;
    double gv = 1.0;
};

// Paths and package texts come from outside: keep control characters off the terminal.
int fail (const char* subject, const std::string& message)
{
    std::fprintf (stderr, "ppc-tool: %s: %s\n", orvik::escapeControls (subject).c_str(),
                  orvik::escapeControls (message).c_str());
    return 1;
}

int badUsage (const std::string& message)
{
    // The usage text follows the message, and exit code 2 keeps usage errors apart from runtime
    // failures, which return 1.
    std::fprintf (stderr, "ppc-tool convert: %s\n%s", message.c_str(), convertUsage());
    return 2;
}

// Engine lines (build messages, underruns) go to standard error so they never mix with data.
void engineSink (orvik::diag::Stream, const char* text, void*)
{
    std::fputs (text, stderr);
    // Short-circuiting guards strlen's index: an empty line still gets its newline.
    if (*text == 0 || text[std::strlen (text) - 1] != '\n')
        std::fputc ('\n', stderr);
}

bool parseSwitch (const char* text, bool& value)
{
    if (std::strcmp (text, "on") == 0)
        return value = true, true;
    if (std::strcmp (text, "off") == 0)
        return value = false, true;
    return false;
}

bool parseUnit (const char* text, double& value)
{
    char* end = nullptr;
    const double parsed = std::strtod (text, &end);
    // The end checks refuse "" and trailing text such as "0.5x", and the negated range test also
    // refuses NaN, whose comparisons are all false.
    if (end == text || *end != 0 || ! (parsed >= 0.0 && parsed <= 1.0))
        return false;
    value = parsed;
    return true;
}

// 0 when the arguments are complete, else the usage exit code after a message.
int parseOptions (int argc, char** argv, Options& options)
{
    std::vector<const char*> files;
    for (int i = 0; i < argc; ++i)
    {
        // The escaped form is used both for matching and for messages; any argument not starting
        // with "--", a lone "-" included, counts as a file.
        const std::string name = orvik::escapeControls (argv[i]);
        if (name.size() < 2 || name.compare (0, 2, "--") != 0)
        {
            files.push_back (argv[i]);
            continue;
        }
        if (i + 1 >= argc)
            return badUsage (name + " needs a value");
        // The next argument is always taken as the value, so "--package --gate" sets the package
        // path to "--gate".
        const char* value = argv[++i];
        if (name == "--package")
        {
            options.package = value;
        }
        else if (name == "--gate" || name == "--limiter")
        {
            // The ternary picks which member parseSwitch writes into; parseUnit below is used the
            // same way.
            if (! parseSwitch (value, name == "--gate" ? options.gate : options.limiter))
                return badUsage (name + " takes on or off");
        }
        else if (name == "--gate-level" || name == "--gv")
        {
            if (! parseUnit (value, name == "--gv" ? options.gv : options.gateLevel))
                return badUsage (name + " takes a number from 0 to 1");
        }
        else
        {
            return badUsage ("unknown option " + name);
        }
    }
    if (options.package == nullptr)
        return badUsage ("--package is required");
    // Exactly two positional arguments are accepted: first the input, then the output.
    if (files.size() != 2)
        return badUsage ("expected one input and one output file");
    options.in = files[0];
    options.out = files[1];
    return 0;
}

bool isWav (int format)
{
    // Only the major type is compared, so any sample encoding inside a WAV, WAVEX or RF64
    // container passes.
    const int major = format & SF_FORMAT_TYPEMASK;
    return major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX || major == SF_FORMAT_RF64;
}

// Resamples a whole signal by to / from; empty with a message when the converter refuses.
bool resample (const std::vector<float>& in, double from, double to, std::vector<float>& out, std::string& error)
{
    // With equal rates or empty input the signal is copied unchanged and the converter is never
    // called.
    if (from == to || in.empty())
    {
        out = in;
        return true;
    }
    const double ratio = to / from;
    // Capacity is the expected length plus a margin of 16: one second at 44100 Hz going to 16000
    // Hz reserves about 16016 samples.
    out.assign (size_t (std::ceil (double (in.size()) * ratio)) + 16, 0.0f);
    SRC_DATA data {};
    data.data_in = in.data();
    data.data_out = out.data();
    data.input_frames = long (in.size());
    data.output_frames = long (out.size());
    data.src_ratio = ratio;
    data.end_of_input = 1;
    // The whole mono signal goes through in one call, and end_of_input lets the converter flush
    // its tail.
    if (const int result = src_simple (&data, SRC_SINC_MEDIUM_QUALITY, 1); result != 0)
    {
        error = "cannot resample from " + std::to_string (int (from)) + " to " + std::to_string (int (to))
                + " Hz: " + src_strerror (result);
        return false;
    }
    // Trimmed to the frames actually produced, which may be fewer than the capacity reserved.
    out.resize (size_t (data.output_frames_gen));
    return true;
}

// Mono samples of the file (channels averaged); false with a message.
bool readMono (const char* path, std::vector<float>& samples, int& rate, int& format, int& channels, std::string& error)
{
    const int fd = openInputFile (path, error);
    if (fd < 0)
        return false;
    SF_INFO info {};
    // SF_TRUE hands the descriptor to the library, so sf_close closes it.
    SNDFILE* file = sf_open_fd (fd, SFM_READ, &info, SF_TRUE);
    if (file == nullptr)
    {
        // With a null handle, sf_strerror reports the error of the last failed open.
        error = std::string ("cannot be read: ") + sf_strerror (nullptr);
        return false;
    }
    if (! isWav (info.format) || info.channels < 1 || info.samplerate < 1)
    {
        sf_close (file);
        error = "not a WAV file";
        return false;
    }
    // The file is held as frames times channels interleaved floats.
    std::vector<float> interleaved (size_t (info.frames) * size_t (info.channels));
    const sf_count_t got = sf_readf_float (file, interleaved.data(), info.frames);
    const int readError = sf_error (file);
    sf_close (file);
    // A short read or an error flag refuses the whole file rather than converting a truncated
    // signal.
    if (got != info.frames || readError != SF_ERR_NO_ERROR)
    {
        error = "cannot be read to its end";
        return false;
    }

    samples.assign (size_t (got), 0.0f);
    for (size_t i = 0; i < samples.size(); ++i)
    {
        double sum = 0.0;
        for (int c = 0; c < info.channels; ++c)
            sum += interleaved[i * size_t (info.channels) + size_t (c)];
        // The channels are averaged, so a stereo frame of 0.5 and -0.5 becomes 0.
        samples[i] = float (sum / info.channels);
    }
    rate = info.samplerate;
    format = info.format;
    channels = info.channels;
    return true;
}

// Written to a new file beside the target and renamed over it, so a failure never leaves half a
// file.
bool writeMono (const char* path, const std::vector<float>& samples, int rate, int inputFormat, std::string& error)
{
    SF_INFO info {};
    info.samplerate = rate;
    info.channels = 1;
    // Keeps the input's container and sample encoding but drops its endianness bits; when that
    // combination is invalid for mono, 16-bit PCM WAV is used instead.
    info.format = (inputFormat & SF_FORMAT_TYPEMASK) | (inputFormat & SF_FORMAT_SUBMASK);
    if (! sf_format_check (&info))
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

    orvik::ReplacementFile replacement (path);
    if (! replacement.isCreated())
    {
        error = std::string ("cannot be written: ") + std::strerror (errno);
        return false;
    }
    // The library closes the descriptor, also when it cannot open the file.
    SNDFILE* file = sf_open_fd (replacement.releaseDescriptor(), SFM_WRITE, &info, SF_TRUE);
    if (file == nullptr)
    {
        error = std::string ("cannot be written: ") + sf_strerror (nullptr);
        return false;
    }
    // Integer formats clip loud peaks instead of wrapping them.
    sf_command (file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    const sf_count_t written = sf_writef_float (file, samples.data(), sf_count_t (samples.size()));
    const bool closed = sf_close (file) == 0;
    // Because || stops at the first failure, commit runs last and only when every frame was
    // written and the file closed.
    if (written != sf_count_t (samples.size()) || ! closed || ! replacement.commit())
    {
        error = "cannot be written";
        return false;
    }
    return true;
}

int run (const Options& options)
{
    // outputRefusal is given the input and package paths as well; a non-empty text refuses the
    // output before any work is done.
    if (const std::string refusal = outputRefusal (options.out, { options.in, options.package }); ! refusal.empty())
        return fail (options.out, refusal);

    Pupack package (options.package);
    Pupack_private& model = *package.getPrivate();
    if (model.getError() != pupackOk)
    {
        // pupackNoData gets its explanation from the package path; every other code gets its fixed
        // text.
        const std::string meaning = model.getError() == pupackNoData ? unopenedPackageReason (options.package)
                                                                     : pupackErrorText (model.getError());
        return fail (options.package, meaning + " (error " + std::to_string (model.getError()) + ")");
    }
    // The first rate the package holds every model file for, as the voice-conversion processor
    // chooses it, so a file sounds as it would live.
    if (model.getSupportedRates().empty())
        return fail (options.package, "has no model for 16000, 44100 or 48000 Hz");
    // front() is the first supported rate; the empty check above guards it.
    const double engineRate = model.getSupportedRates().front();

    std::vector<float> input;
    int rate = 0, format = 0, channels = 0;
    std::string error;
    if (! readMono (options.in, input, rate, format, channels, error))
        return fail (options.in, error);
    // A multichannel input is only reported, not refused.
    if (channels > 1)
        std::fprintf (stderr, "ppc-tool: %s: %d channels mixed down to one\n",
                      orvik::escapeControls (options.in).c_str(), channels);

    Larynth engine;
    engine.setModel (&model);
    engine.setSampleRate (engineRate);
    engine.setNoiseGateEnabled (options.gate);
    engine.setNoiseGateLevel (options.gateLevel);
    engine.setAdaptiveLimiterEnabled (options.limiter);
    engine.setGvCoefficient (options.gv);
    // prepare comes after every setting, and the drain right after it prints build messages before
    // any failure message.
    const int prepared = engine.prepare();
    orvik::diag::drain();
    if (prepared != larynthOk)
        return fail (options.package, std::string ("the engine cannot be built: ") + larynthErrorText (prepared)
                                          + " (error " + std::to_string (prepared) + ")");

    std::vector<float> converted;
    // Resampling runs only after the engine is built, and a refusal here is reported against the
    // input file.
    if (! resample (input, double (rate), engineRate, converted, error))
        return fail (options.in, error);

    std::vector<double> block (blockSize);
    // The last block may be shorter: 1000 samples go through as 512, then 488.
    for (size_t start = 0; start < converted.size(); start += blockSize)
    {
        const size_t count = std::min (converted.size() - start, size_t (blockSize));
        // The engine works in doubles in place; each block is copied in and then written back over
        // the same span of converted.
        std::copy_n (converted.begin() + long (start), count, block.begin());
        engine.process (block.data(), int (count));
        std::copy_n (block.begin(), count, converted.begin() + long (start));
        orvik::diag::drain();
    }

    // Silence where there was voice is worth a word: the file would otherwise look converted.
    if (const int dropped = engine.getPrivate().getConverter()->features().mlsa.silencedHops; dropped > 0)
        std::fprintf (stderr,
                      "ppc-tool: %s: the engine dropped %d frame%s of 5 ms to silence where its filter ran away\n",
                      orvik::escapeControls (options.out).c_str(), dropped, dropped == 1 ? "" : "s");

    std::vector<float> output;
    if (! resample (converted, engineRate, double (rate), output, error))
        return fail (options.out, error);
    // The round trip may gain or lose a sample at the end; the file keeps its duration.
    output.resize (input.size(), 0.0f);

    // output now holds exactly as many samples as the input had, at the input's rate.
    if (! writeMono (options.out, output, rate, format, error))
        return fail (options.out, error);
    return 0;
}
} // namespace

const char* convertUsage()
{
    return "       ppc-tool convert --package P.ppc [--gate on|off] [--gate-level 0..1]\n"
           "                        [--limiter on|off] [--gv 0..1] IN.wav OUT.wav\n"
           "         (defaults: gate on, gate level 0.005, limiter on, gv 1; more than one\n"
           "          channel is mixed down, OUT.wav is mono at the rate of IN.wav)\n";
}

int convertCommand (int argc, char** argv)
{
    Options options;
    // parseOptions returns 0 only when the arguments are complete.
    if (const int usage = parseOptions (argc, argv, options); usage != 0)
        return usage;

    // The sink is installed after parsing, so usage messages never pass through it.
    orvik::diag::setSink (engineSink, nullptr);
    try
    {
        const int result = run (options);
        // A final drain prints any engine lines still waiting before the exit code is returned.
        orvik::diag::drain();
        return result;
    }
    catch (const std::bad_alloc&)
    {
        return fail (options.in, "too large to convert in memory");
    }
}
