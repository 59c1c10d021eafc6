#include "Model.h"

#include "Limits.h"

#include <algorithm>
#include <stdexcept>

namespace nam
{
double DSP::GetLoudness() const
{
    if (! hasLoudness)
        throw std::runtime_error ("Asked for loudness of a model that doesn't know how loud it is!");
    return loudness;
}

namespace detail
{
namespace
{
// The prewarm's block size before any Reset has named one.
constexpr int defaultPrewarmBlock = 4096;
} // namespace

Model::Model (int numOutputs) : table (kernels::currentTable()), outputs (numOutputs) {}

void Model::prepare()
{
    // One piece size whatever the host's block: longer blocks are cut, shorter ones fit, and the
    // result does not depend on where blocks begin.
    if (chunk == 0)
    {
        chunk = limits::chunkFrames;
        scratchIn.assign (static_cast<std::size_t> (chunk), 0.0f);
        scratchOut.assign (static_cast<std::size_t> (chunk) * static_cast<std::size_t> (outputs), 0.0f);
    }
    onPrepare (chunk);
}

void Model::Reset (double /*sampleRate*/, int maxBufferSize)
{
    // The host rate is not used: no architecture resamples, and the arithmetic never reads it.
    lastMaxBufferSize = maxBufferSize;
    bufferSizeSet = true;
    prepare();
    if (prewarmOnReset)
        prewarm();
}

void Model::runSilence (std::int64_t frames)
{
    std::fill (scratchIn.begin(), scratchIn.end(), 0.0f);
    while (frames > 0)
    {
        const int n = static_cast<int> (std::min<std::int64_t> (frames, chunk));
        processChunk (scratchIn.data(), scratchOut.data(), chunk, n);
        frames -= n;
    }
}

void Model::prewarm()
{
    const long long samples = GetPrewarmSamples();
    if (samples <= 0)
        return;
    if (chunk == 0)
        prepare();

    const std::int64_t block = bufferSizeSet ? std::max (lastMaxBufferSize, 1) : defaultPrewarmBlock;
    std::int64_t total = (samples + block - 1) / block * block;
    // Past the prewarm length, more silence changes nothing in a model without recurrence.
    if (settlesExactly())
        total = std::min<std::int64_t> (total, samples);
    runSilence (total);
}

void Model::process (double** input, double** output, int numFrames)
{
    if (numFrames <= 0 || input == nullptr || output == nullptr || input[0] == nullptr || output[0] == nullptr
        || chunk == 0)
        return;

    const double* in = input[0];
    double* out = output[0];
    for (int done = 0; done < numFrames;)
    {
        const int n = std::min (chunk, numFrames - done);
        for (int i = 0; i < n; ++i)
            scratchIn[static_cast<std::size_t> (i)] = static_cast<float> (in[done + i]);
        processChunk (scratchIn.data(), scratchOut.data(), chunk, n);
        for (int i = 0; i < n; ++i)
            out[done + i] = static_cast<double> (scratchOut[static_cast<std::size_t> (i)]);
        done += n;
    }
}
} // namespace detail
} // namespace nam
