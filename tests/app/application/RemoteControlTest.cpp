// The program in the client run mode driven from outside: the OSC receiver connected from its
// settings page as a user connects it, "/VOICE2" sent with oscsend, and the voice that comes out
// of the dummy device following the model it chose.
#include "package/Pupack.h"

#include "tests/support/RemoteControlProgram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace testsupport;

namespace
{
constexpr double rate = 48000;

// The period of one frame: the lag of the strongest autocorrelation between 50 and 600 Hz. The
// converted voice keeps strong high harmonics, which a rule preferring short lags would take.
double strongestPeriodF0 (const float* x, int n)
{
    const int minLag = (int) (rate / 600), maxLag = (int) (rate / 50);
    const int span = n - maxLag;
    double strongest = 0;
    int best = 0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double sum = 0;
        for (int i = 0; i < span; ++i)
            sum += (double) x[i] * x[i + lag];
        if (sum > strongest)
        {
            strongest = sum;
            best = lag;
        }
    }
    return best > 0 ? rate / best : 0;
}

// The median fundamental of the audible frames of a signal at 48000 Hz.
double medianF0 (const std::vector<float>& x)
{
    // Long enough for a few periods of a voice shifted down to 60 Hz.
    constexpr int frame = 4096, hop = 2048;
    std::vector<double> found;
    for (size_t start = 0; start + frame <= x.size(); start += hop)
    {
        double energy = 0;
        for (int i = 0; i < frame; ++i)
            energy += (double) x[start + (size_t) i] * x[start + (size_t) i];
        if (std::sqrt (energy / frame) < 0.01)
            continue;
        if (const double f0 = strongestPeriodF0 (x.data() + start, frame); f0 > 0)
            found.push_back (f0);
    }
    if (found.size() < 5)
        return 0;
    std::nth_element (found.begin(), found.begin() + (long) found.size() / 2, found.end());
    return found[found.size() / 2];
}

// Four seconds of what the program plays on its first output while the speech goes in; empty
// when they cannot be had.
std::vector<float> outputWhileSpeaking (const std::vector<float>& speech)
{
    JackVoiceClient voice (speech, (size_t) (4 * rate));
    if (! voice.isActive() || ! voice.connectPorts (voice.voicePort(), "Parlune:in_1")
        || ! voice.connectPorts ("Parlune:out_1", voice.capturePort()))
        return {};

    voice.startCapture();
    if (! waitUntil ("four seconds of the program's output", [&voice] { return voice.captureComplete(); }))
        return {};
    return voice.getCaptured();
}

// Measures the voice that comes out, again and again, until its pitch is the model's (within
// 12 %): a model takes effect once it is built, and the first moments after a change cross-fade.
// between() runs between two measurements.
::testing::AssertionResult voiceFollows (const std::string& what, const std::vector<float>& speech, double speechF0,
                                         double modelPitch, const std::function<void()>& between)
{
    double ratio = 0;
    auto result = waitUntil (
        what,
        [&]
        {
            ratio = medianF0 (outputWhileSpeaking (speech)) / speechF0;
            return std::abs (ratio - modelPitch) <= 0.12 * modelPitch;
        },
        generousMs, between);
    if (! result)
        result << "; the last pitch ratio measured was " << ratio << ", the model's is " << modelPitch;
    return result;
}

double pitchOf (const juce::File& package)
{
    Pupack opened (package.getFullPathName().toStdString());
    return opened.getPrivate()->getError() == 0 ? opened.getPrivate()->getPitch() : 0.0;
}

} // namespace

TEST (RemoteControl, InTheClientModeVOICE2ChoosesTheSecondModelAndTheVoiceFollows)
{
    ClientModeProgram program;
    ASSERT_TRUE (program.isReady());
    ASSERT_TRUE (program.start()) << program.parlune->output();
    auto& machine = program.machine;
    auto& parlune = *program.parlune;
    const auto window = program.window;
    const int port = program.port;

    // Packages by list number, as the library first orders them: 2 is Brindle's low narrator,
    // 5 Kestrel's high one, far apart in pitch.
    const auto bundle = machine.home.folder.getChildFile (".config/Parlune/BundleData");
    const double pitch2 = pitchOf (bundle.getChildFile ("brindle_lo.ppc"));
    const double pitch5 = pitchOf (bundle.getChildFile ("kestrel_hi.ppc"));
    ASSERT_GT (pitch2, 0);
    ASSERT_GT (std::abs (pitch5 / pitch2 - 1), 0.5);

    const auto speech = SoundIntoTheProgram::speech();
    const double speechF0 = medianF0 (speech);
    ASSERT_GT (speechF0, 0);

    // Number 5 from the keyboard first.
    const auto movePointer = [&] { machine.x.movePointer (window); };
    ASSERT_TRUE (pressKeys (window, "ctrl+5"));
    EXPECT_TRUE (voiceFollows ("the voice to follow model 5, chosen by Ctrl+5", speech, speechF0, pitch5, movePointer));

    ASSERT_TRUE (connectFromOscPage (machine.x, window, port));

    ASSERT_EQ (run ({ "oscsend", "127.0.0.1", std::to_string (port), "/VOICE2" }), 0);
    EXPECT_TRUE (
        voiceFollows ("the voice to follow model 2, chosen by /VOICE2", speech, speechF0, pitch2, movePointer));

    EXPECT_EQ (closeAndWait (machine.x, window, parlune), 0) << parlune.output();
    auto saved = readSettingsSections (machine.settings());
    ASSERT_NE (saved["PupackSelectorSlotForDevelop"], nullptr);
    auto* slotA = saved["PupackSelectorSlotForDevelop"]->getChildByName ("SLOT_A");
    ASSERT_NE (slotA, nullptr);
    EXPECT_EQ (slotA->getStringAttribute ("Identifier"), "brindlelow");
}
