#include "support/TempHome.h"

#include "dsp/TriodeLanes.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <string>
#include <utility>

namespace
{
// Every test skipped, with the reason: a run asked for what this processor cannot do.
class SkipEverything : public testing::Environment
{
public:
    explicit SkipEverything (std::string why) : reason (std::move (why)) {}
    void SetUp() override { GTEST_SKIP() << reason; }

private:
    std::string reason;
};

// ZEQGRIT_TEST_LANES names the lane set ("portable", "sse2", "avx2") that the shapers use for the
// whole run, so that a run can take the audio road through each.
void useNamedLanes()
{
    const auto* name = std::getenv ("ZEQGRIT_TEST_LANES");

    if (name == nullptr)
        return;

    for (int i = 0; i < zeqgrit::lanes::numKernels(); ++i)
    {
        if (std::string (zeqgrit::lanes::kernelsAt (i).name) == name)
        {
            zeqgrit::lanes::useKernels (&zeqgrit::lanes::kernelsAt (i));
            return;
        }
    }

    testing::AddGlobalTestEnvironment (new SkipEverything (std::string ("this processor has no \"") + name + "\" lanes"));
}
} // namespace

int main (int argc, char** argv)
{
    // Before anything can ask for the Documents folder: no test may see the real user's files.
    // The temp folder itself must not depend on HOME.
    if (std::getenv ("TMPDIR") == nullptr)
        setenv ("TMPDIR", "/tmp", 1);

    zeqgrit::test::TempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    testing::InitGoogleTest (&argc, argv);
    useNamedLanes();
    return RUN_ALL_TESTS();
}
