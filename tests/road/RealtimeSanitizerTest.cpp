#include "dsp/Realtime.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The road's tests prove nothing in this build unless the sanitizer really watches the functions
// marked for the audio thread.
void allocatesOnTheAudioThread() ZEQGRIT_NONBLOCKING
{
    std::vector<float> scratch (64);
    scratch[0] = 1.0f;
}

TEST (RealtimeSanitizer, ReportsAnAllocationInsideAMarkedFunction)
{
    EXPECT_DEATH (allocatesOnTheAudioThread(), "RealtimeSanitizer");
}
} // namespace
