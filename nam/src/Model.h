#pragma once

// The runtime's own base for every model: the double-precision interface over a single-precision
// core, blocks cut to the buffers' capacity, and the prewarm.

#include "nam/dsp.h"

#include "kernels/Kernels.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace nam::detail
{
class Model : public DSP
{
public:
    explicit Model (int outputs);

    void Reset (double sampleRate, int maxBufferSize) override;
    void process (double** input, double** output, int numFrames) override;
    void prewarm() override;

    int numOutputs() const { return outputs; }

    /** Sizes the buffers (once) for pieces of limits::chunkFrames frames. What else this clears is
        the architecture's own Reset behaviour. */
    void prepare();
    int capacity() const { return chunk; }

    /** Runs n <= capacity() frames of one input channel into numOutputs() rows at outStride. */
    virtual void processChunk (const float* in, float* out, std::ptrdiff_t outStride, int n) = 0;

    /** True when silence brings every state to the same values however long it lasts beyond the
        prewarm length (no recurrence): a prewarm may then stop after that length. */
    virtual bool settlesExactly() const = 0;

    /** Multiply-adds per sample, roughly: bounds the cost of a prewarm. */
    virtual double workPerSample() const = 0;

    /** Floats of signal buffers the model holds at the largest chunk size. */
    virtual std::int64_t stateFloats() const = 0;

    void setExpectedSampleRate (double rate) { expectedSampleRate = rate; }
    void setLoudness (double value)
    {
        hasLoudness = true;
        loudness = value;
    }
    void setInputLevel (float value)
    {
        hasInputLevel = true;
        inputLevel = value;
    }
    void setOutputLevel (float value)
    {
        hasOutputLevel = true;
        outputLevel = value;
    }

protected:
    virtual void onPrepare (int frames) = 0; // allocates on the first call

    const kernels::Table& table;

private:
    void runSilence (std::int64_t frames);

    int outputs = 1;
    int chunk = 0;
    int lastMaxBufferSize = 0;
    bool bufferSizeSet = false;
    std::vector<float> scratchIn, scratchOut;
};

using ModelPtr = std::unique_ptr<Model>;
} // namespace nam::detail
