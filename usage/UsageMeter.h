#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>

namespace zeqgrit
{
/** Counts the audible samples the effect has processed and merges them into a usage file shared by
    every instance in every process. No instance keeps the file open: each save re-reads it and adds
    only what this instance counted since its own last successful save. */
class UsageMeter : private juce::Timer
{
public:
    UsageMeter();
    ~UsageMeter() override;

    /** Merges the samples counted since the last successful save, and the thanked flag, into the
        file, and takes over a thanked flag that another instance wrote there. Message thread.
        Writes only when samples were counted or the file's thanked flag differs from this one. */
    void save();

    /** Documents / "MorvellianTech" / "Zeq-Grit" / "usage.xml". */
    static juce::File getUsageFile();

    /** Reads a "samples" attribute as the framework reads integers (leading blanks, an optional
        sign, then digits; anything else ends the number, no digits give 0), but saturating at the
        64-bit limits instead of overflowing. */
    static int64_t parseSampleCount (const juce::String& text);

    juce::File usageFile;
    std::atomic<int64_t> countedSamples { 0 };   // the audio thread adds to this, nothing else does
    int64_t baseSamples = 0;
    int64_t savedSamples = 0;
    bool thanked = false;
    std::atomic<double> sampleRate { 48000.0 };

    static constexpr int savePeriodMs = 30000;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UsageMeter)
};
} // namespace zeqgrit
