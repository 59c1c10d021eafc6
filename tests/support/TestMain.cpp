#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    // Before anything can ask for the Documents folder: no test may see the real user's files.
    // The temp folder itself must not depend on HOME.
    if (std::getenv ("TMPDIR") == nullptr)
        setenv ("TMPDIR", "/tmp", 1);

    zeqgrit::test::TempHome home;
    juce::ScopedJuceInitialiser_GUI juce;

    testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
