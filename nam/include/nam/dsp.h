#pragma once

// Public interface of the capture-file runtime: reads ".nam" capture files and runs their models.
// Samples cross this interface as doubles; the arithmetic inside is single precision.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace nam
{
/** Everything read from a capture file, enough to build further, independent models. */
struct dspData
{
    std::string version;
    std::string architecture;
    nlohmann::json config;
    nlohmann::json metadata;
    std::vector<float> weights;
    double expected_sample_rate = -1.0;
};

struct DspLoadOptions
{
    // Empty leaves the models' default (every Reset prewarms). A value only applies while the
    // model is being built; the returned model prewarms on Reset either way.
    std::optional<bool> prewarm;
};

class DSP
{
public:
    virtual ~DSP() = default;

    DSP (const DSP&) = delete;
    DSP& operator= (const DSP&) = delete;

    /** Stores the host rate, sizes the buffers for blocks of up to maxBufferSize frames and, by
        default, prewarms the model. No model resamples: the host rate never changes the output. */
    virtual void Reset (double sampleRate, int maxBufferSize) = 0;

    /** One channel in, one channel out (input and output may be the same array). Allocates
        nothing and takes no lock. Blocks longer than the last Reset's maxBufferSize are run in
        pieces, with the same result. */
    virtual void process (double** input, double** output, int numFrames) = 0;

    /** Runs the model on zeros until its history has settled (what Reset does by default). */
    virtual void prewarm() = 0;

    /** How many samples of silence settle the model; prewarm runs this many, rounded up to whole
        blocks of the last Reset's maxBufferSize. */
    virtual long long GetPrewarmSamples() const = 0;

    void SetPrewarmOnReset (bool shouldPrewarm) { prewarmOnReset = shouldPrewarm; }
    bool GetPrewarmOnReset() const { return prewarmOnReset; }

    /** The rate the capture was trained at, or -1 when the file names none. */
    double GetExpectedSampleRate() const { return expectedSampleRate; }

    bool HasLoudness() const { return hasLoudness; }

    /** The capture's loudness in dB; throws when the file gives none. */
    double GetLoudness() const;

    bool HasInputLevel() const { return hasInputLevel; }
    bool HasOutputLevel() const { return hasOutputLevel; }

    /** Calibration levels in dBu, kept in single precision as the file format intends. */
    double GetInputLevel() const { return inputLevel; }
    double GetOutputLevel() const { return outputLevel; }

protected:
    DSP() = default;

    double expectedSampleRate = -1.0;
    bool hasLoudness = false;
    double loudness = 0.0;
    bool hasInputLevel = false;
    bool hasOutputLevel = false;
    float inputLevel = 0.0f;
    float outputLevel = 0.0f;
    bool prewarmOnReset = true;
};

/** Reads and validates a capture file, fills `out`, and builds its model. Throws a std::exception
    with a message for the user when the file cannot be used; never returns null. */
std::unique_ptr<DSP> get_dsp (const std::filesystem::path& path, dspData& out, DspLoadOptions options = {});

/** Builds a further, independent model from a record that the other overload filled. */
std::unique_ptr<DSP> get_dsp (dspData& data, DspLoadOptions options = {});
} // namespace nam
