/*
 * Keeps a running count of processed samples in a per-user XML file that several instances and
 * processes update in turn. countedSamples grows on the audio thread; a 30-second timer and the
 * destructor call save on the message thread, which re-reads the file and adds only this
 * instance's growth since its last successful write. savedSamples marks how much has already been
 * merged, and baseSamples is set so that it plus countedSamples equals the total last written. The
 * thanked flag is OR-merged with the file's.
 */
#include "usage/UsageMeter.h"

#include <juce_core/juce_core.h>

#include <limits>

namespace zeqgrit
{
namespace
{
    constexpr const char* rootTag = "zeq-grit-usage";
    constexpr const char* samplesAttribute = "samples";
    constexpr const char* rateAttribute = "rate";
    constexpr const char* thankedAttribute = "thanked";

    struct StoredUsage
    {
        int64_t samples = 0;
        bool thanked = false;
    };

    StoredUsage readUsageFile (const juce::File& file)
    {
        // A default File, a missing file or unparsable XML all read as zero samples and not
        // thanked.
        if (file == juce::File() || ! file.existsAsFile())
            return {};

        const auto xml = juce::parseXML (file);

        if (xml == nullptr)
            return {};

        return { UsageMeter::parseSampleCount (xml->getStringAttribute (samplesAttribute)),
                 xml->getStringAttribute (thankedAttribute).getIntValue() != 0 };
    }

    int64_t saturatingAdd (int64_t a, int64_t b)
    {
        int64_t sum = 0;

        // On overflow the result is clamped toward the sign of b.
        if (__builtin_add_overflow (a, b, &sum))
            return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();

        return sum;
    }
} // namespace

UsageMeter::UsageMeter()
    : usageFile (getUsageFile())
{
    const auto stored = readUsageFile (usageFile);
    baseSamples = stored.samples;
    thanked = stored.thanked;

    startTimer (savePeriodMs);
}

UsageMeter::~UsageMeter()
{
    stopTimer();
    // The timer is stopped first so that no callback runs during this final save, which keeps
    // samples counted since the last tick.
    save();
}

juce::File UsageMeter::getUsageFile()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
        .getChildFile ("MorvellianTech")
        .getChildFile ("Zeq-Grit")
        .getChildFile ("usage.xml");
}

int64_t UsageMeter::parseSampleCount (const juce::String& text)
{
    auto t = text.getCharPointer();
    t.incrementToEndOfWhitespace();
    const bool negative = *t == '-';

    if (*t == '-' || *t == '+')
        ++t;

    int64_t value = 0;

    for (; t.isDigit(); ++t)
    {
        const int digit = (int) (*t - '0');

        // Applying the sign per digit lets the most negative 64-bit value parse exactly, while one
        // more digit saturates.
        if (__builtin_mul_overflow (value, (int64_t) 10, &value)
            || __builtin_add_overflow (value, (int64_t) (negative ? -digit : digit), &value))
            return negative ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
    }

    return value;
}

void UsageMeter::save()
{
    const auto counted = countedSamples.load();
    const auto delta = counted - savedSamples;
    const auto stored = readUsageFile (usageFile);

    // The strip closed in another instance stays closed here too.
    thanked = thanked || stored.thanked;

    // Rewriting an unchanged file would only reopen the window in which another process's
    // read-then-write loses its counts.
    if (delta < 1 && stored.thanked == thanked)
        return;

    // Adds to the file's current count, keeping totals other processes wrote: file 1000 plus a
    // delta of 200 gives 1200.
    const auto newTotal = saturatingAdd (std::max<int64_t> (delta, 0), stored.samples);

    juce::XmlElement root (rootTag);
    root.setAttribute (samplesAttribute, juce::String (newTotal));
    root.setAttribute (rateAttribute, sampleRate.load (std::memory_order_relaxed));
    root.setAttribute (thankedAttribute, thanked ? 1 : 0);

    const auto folder = usageFile.getParentDirectory();

    if (! folder.isDirectory())
        folder.createDirectory();

    if (! root.writeTo (usageFile))
        return;

    // If counted is 1100, base becomes 100, so base plus counted is 1200; after a failed write
    // nothing changes, and the same delta is retried.
    baseSamples = saturatingAdd (newTotal, -counted);
    savedSamples = counted;
}

void UsageMeter::timerCallback()
{
    save();
}
} // namespace zeqgrit
