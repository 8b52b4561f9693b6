// What the program meets when it starts and cannot choose, starting the program itself as a user
// starts it: stored numbers.
#include "tests/support/RunningApplication.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testsupport;

// Not-a-number in the four stored levels made a slider and its value trigger each other for
// ever: the program spun, grew and ignored SIGTERM. They now read as their defaults.
TEST (StartInputs, StoredNumbersThatAreNotFiniteTakeTheirDefaults)
{
    Machine machine;
    ASSERT_TRUE (machine.isReady());
    auto sections = jackDeviceSections();
    sections["AudioProcessorParameters"] = R"(<PROCESSORSETUP ReverbLevel="nan" NoiseGateLevel="NaN" )"
                                           R"(MixerInputBLevel="-nan" MixerOutputLevel="nan" )"
                                           R"(VoiceLarynthCoefficientGV="inf" VoiceOffsetGainLevel="-1e999"/>)";
    writeSettingsSections (machine.settings(), sections);

    ApplicationProcess parlune;
    const auto window = machine.x.waitForWindow (mainWindowTitle);
    ASSERT_NE (window, 0u) << parlune.output();
    parlune.signal (SIGTERM);
    ASSERT_EQ (parlune.waitForExit(), 0) << parlune.output();

    auto saved = readSettingsSections (machine.settings());
    auto* stored = saved["AudioProcessorParameters"].get();
    ASSERT_NE (stored, nullptr);
    for (int i = 0; i < stored->getNumAttributes(); ++i)
    {
        const double value = stored->getAttributeValue (i).getDoubleValue();
        EXPECT_TRUE (std::isfinite (value) && value >= 0 && value <= 1) << stored->getAttributeName (i);
    }
    // (The GV coefficient and the offset gain follow the chosen model, here none.)
    for (const auto& [name, expected] : { std::pair { "ReverbLevel", 0.3 }, std::pair { "MixerInputBLevel", 1.0 },
                                          std::pair { "MixerOutputLevel", 1.0 } })
        EXPECT_NEAR (stored->getDoubleAttribute (name), expected, 1e-6) << name;
}

