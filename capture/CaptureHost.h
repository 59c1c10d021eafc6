#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace nam
{
class DSP;
}

namespace zeqgrit
{
/** One loaded capture: a model per channel and its loudness-normalisation gain. Never changes
    after it has been published to the audio thread. */
struct CaptureModelSet
{
    CaptureModelSet();
    ~CaptureModelSet();

    std::vector<std::unique_ptr<nam::DSP>> models;
    double sampleRate = 0.0;
    float gain = 1.0f;
};

/** Holds the user's ".nam" capture. Captures are built on the message thread and handed to the
    audio thread through atomics; the audio thread never creates or destroys a set, and a set is
    destroyed only once the audio thread can no longer be holding it. */
class CaptureHost
{
public:
    CaptureHost();
    ~CaptureHost();

    /** Message thread. Builds, prepares and publishes the capture in `file`; on failure leaves
        everything as it was and puts a message for the user into `error`. */
    bool load (const juce::File& file, juce::String& error);

    /** Message thread. Forgets the capture; the audio thread drops its set at its next block. */
    void clear();

    /** Outside processing: the host's rate and largest block. Re-initialises every owned model. */
    void prepare (double sampleRate, int maximumBlockSize);
    void reset();

    /** Audio thread. Runs the capture from `input` into `output` (`numChannels` channels of
        `numSamples`); false, with nothing written, when there is nothing it can run. */
    bool process (const float* const* input, float* const* output, int numChannels, int numSamples) noexcept;

    /** Message thread. Destroys the sets that the audio thread no longer uses. */
    void collectGarbage();

    /** The file's name without folder and extension; both kinds of path separator count. */
    static juce::String displayNameFor (const juce::String& fullPath);

    /** The file a stored path (from a host state or a preset) names. Only an absolute path names
        one: the framework would resolve anything else against the working folder. */
    static juce::File fileForStoredPath (const juce::String& storedPath);

    /** The gain that brings a capture of this loudness (dB) to -18 dB, by at most 24 dB. */
    static float loudnessGain (double loudnessDb);

    // Read by the editor and the preset manager on the message thread.
    std::atomic<bool> loaded { false };
    double modelSampleRate = 0.0;
    double hostSampleRate = 48000.0;
    juce::String displayName;
    juce::String filePath;

    /** Counts every successful load and every clear: the editor tells a capture replaced by
        another (even from the same path) from the one it shows. */
    std::atomic<juce::uint32> changeCount { 0 };

    /** The largest block process() accepts, as prepare() set it. */
    int getMaxBlockSize() const { return maxBlockSize; }

    /** How many sets are still owned (published and not yet destroyed). */
    size_t getNumOwnedSets() const;

    // A capture file larger than this is refused before it is read.
    static constexpr juce::int64 maximumFileSize = 64 * 1024 * 1024;

private:
    void prepareSet (CaptureModelSet&) const;
    void collectGarbageLocked();

    // Guards ownedSets and the message-side fields against hosts that call state functions off
    // the message thread. Never taken by process().
    mutable std::mutex messageLock;

    std::vector<std::unique_ptr<CaptureModelSet>> ownedSets;
    std::atomic<CaptureModelSet*> pendingSet { nullptr };
    std::atomic<CaptureModelSet*> activeSet { nullptr };
    CaptureModelSet* currentSet = nullptr;   // the audio thread's own
    std::atomic<bool> clearRequested { false };

    // Raised by process() while it adopts a set, during which it holds a set that neither
    // pendingSet nor activeSet may show.
    std::atomic<bool> adopting { false };

    int maxBlockSize = 512;
    std::vector<double> scratchIn, scratchOut;

    JUCE_DECLARE_NON_COPYABLE (CaptureHost)
};
} // namespace zeqgrit
