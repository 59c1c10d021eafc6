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
    // Empty leaves the models' default (every Reset prewarms).
    std::optional<bool> prewarm;
};

class DSP
{
public:
    virtual ~DSP() = default;

    /** Stores the host rate, sizes the buffers for blocks of up to maxBufferSize frames and, by
        default, prewarms the model. */
    virtual void Reset (double sampleRate, int maxBufferSize) = 0;

    /** One channel in, one channel out. No allocation, no lock. */
    virtual void process (double** input, double** output, int numFrames) = 0;

    /** The rate the capture was trained at, or -1 when the file names none. */
    double GetExpectedSampleRate() const { return expectedSampleRate; }

    bool HasLoudness() const { return hasLoudness; }

    /** The capture's loudness in dB; throws when the file gives none. */
    double GetLoudness() const;

protected:
    double expectedSampleRate = -1.0;
    bool hasLoudness = false;
    double loudness = 0.0;
};

/** Reads and validates a capture file, fills `out`, and builds its model. Throws a std::exception
    with a message for the user when the file cannot be used. */
std::unique_ptr<DSP> get_dsp (const std::filesystem::path& path, dspData& out, DspLoadOptions options = {});

/** Builds a further, independent model from a record that the other overload filled. */
std::unique_ptr<DSP> get_dsp (dspData& data, DspLoadOptions options = {});
} // namespace nam
