// Linear: an impulse response, y[t] = bias + sum_k h[k] x[t - k] (h[0] on the newest sample).

#include "Blocks.h"
#include "Build.h"
#include "Fft.h"
#include "Limits.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace nam::detail
{
namespace
{
// Implements the Linear architecture in two forms that compute the same FIR. DirectLinear
// evaluates every tap per sample through one Gemm over an input history read backwards;
// PartitionedLinear runs the first `block` taps the same way and adds the rest through FFT
// partitions. buildLinear reads the config, picks the form from the tap count and the optional
// implementation name, checks the weight count (the taps, then an optional bias last), reserves
// the form's state floats and constructs it. Each form allocates its buffers on the first prepare
// and keeps its input history across later ones.
class DirectLinear final : public Model
{
public:
    DirectLinear (const std::vector<float>& weights, int receptiveField, bool hasBias)
        : Model (1), taps (receptiveField)
    {
        // The bias, when present, is the weight right after the last tap.
        std::vector<float> bias;
        if (hasBias)
            bias.push_back (weights[static_cast<std::size_t> (receptiveField)]);
        // One row whose inner dimension walks back in time: a source with a stride of -1.
        fir = Gemm::custom (1, { { 0, 0, receptiveField, 0 } },
                            [&] (int, int, int j) { return weights[static_cast<std::size_t> (j)]; }, bias);
    }

    static std::int64_t floatsFor (int receptiveField)
    {
        // taps - 1 older samples kept before the newest chunk, plus room to append: max(4 x
        // chunkFrames, taps). Example: 100 taps give 99 + 1024 = 1123 floats.
        return receptiveField - 1 + std::max<std::int64_t> (4 * limits::chunkFrames, receptiveField);
    }

    long long GetPrewarmSamples() const override { return 0; }
    bool settlesExactly() const override { return true; }
    double workPerSample() const override { return taps; }
    std::int64_t stateFloats() const override { return floatsFor (taps); }

    void processChunk (const float* in, float* out, std::ptrdiff_t, int n) override
    {
        // When the chunk would run past the end, the last taps - 1 samples move to the front, so
        // the newest frames keep their full history; the room left after that is max(4 x
        // chunkFrames, taps) frames.
        if (pos + n > static_cast<int> (history.size()))
        {
            std::memmove (history.data(), history.data() + pos - (taps - 1), static_cast<std::size_t> (taps - 1) * sizeof (float));
            pos = taps - 1;
        }
        std::memcpy (history.data() + pos, in, static_cast<std::size_t> (n) * sizeof (float));
        // The source starts at the first new sample; the stride of -1 makes tap j read j samples
        // earlier.
        const kernels::Source source { history.data() + pos, -1 };
        fir.run (table, &source, out, 0, nullptr, 0, n);
        pos += n;
    }

protected:
    void onPrepare (int) override
    {
        // The input history survives a Reset, as in the reference runtime (only its prewarm would
        // clear it, and a Linear model has none).
        if (history.empty())
        {
            history.assign (static_cast<std::size_t> (floatsFor (taps)), 0.0f);
            // pos starts after taps - 1 zeros, the silent history before the first input.
            pos = taps - 1;
        }
    }

private:
    int taps;
    Gemm fir;
    std::vector<float> history;
    int pos = 0;
};

/** A long impulse response: its first `block` taps run directly, sample by sample, and the rest
    as FFT partitions of `block` taps applied once per block (uniformly partitioned overlap-save).
    The partitions only need input that is complete before the block they contribute to, so there
    is no latency; the output differs from the direct sum by rounding only. */
class PartitionedLinear final : public Model
{
public:
    PartitionedLinear (const std::vector<float>& weights, int receptiveField, bool hasBias)
        : Model (1), taps (receptiveField), block (blockFor (receptiveField)), fft (2 * block)
    {
        // Holds either nothing or the single bias weight that follows the taps.
        const std::vector<float> bias (hasBias ? 1 : 0, hasBias ? weights[static_cast<std::size_t> (receptiveField)] : 0.0f);
        head = Gemm::custom (1, { { 0, 0, block, 0 } },
                             [&] (int, int, int j) { return weights[static_cast<std::size_t> (j)]; }, bias);

        const int bins = fft.bins();
        // ceil(taps / block) - 1 partitions cover the taps past the head. Example: 1000 taps give
        // block 64 and (1000 + 63) / 64 - 1 = 15 partitions.
        partitions = (receptiveField + block - 1) / block - 1;
        filterRe.assign (static_cast<std::size_t> (partitions * bins), 0.0f);
        filterIm.assign (filterRe.size(), 0.0f);
        std::vector<float> segment (static_cast<std::size_t> (2 * block));
        for (int p = 0; p < partitions; ++p)
        {
            std::fill (segment.begin(), segment.end(), 0.0f);
            // Partition p holds taps (p + 1) x block onward in its first half and zeros in the
            // second half and past the last tap, which keeps the circular products of overlap-save
            // linear. Example: with 1000 taps and block 64, the last partition covers taps 960 to
            // 1023, only 960 to 999 non-zero.
            for (int k = 0; k < block && (p + 1) * block + k < receptiveField; ++k)
                segment[static_cast<std::size_t> (k)] = weights[static_cast<std::size_t> ((p + 1) * block + k)];
            fft.forward (segment.data(), filterRe.data() + p * bins, filterIm.data() + p * bins);
        }
    }

    // Ranges from 32 to 2048. Example: 1000 taps stop at 64, since 64 x 64 = 4096 is not below
    // 4000; 2^20 taps reach the 2048 cap.
    static int blockFor (int receptiveField)
    {
        // About twice the square root balances the direct head against the partitions.
        int b = 32;
        while (b < 2048 && static_cast<double> (b) * b < 4.0 * receptiveField)
            b *= 2;
        return b;
    }

    static std::int64_t floatsFor (int receptiveField)
    {
        const std::int64_t b = blockFor (receptiveField);
        const std::int64_t partitionCount = (receptiveField + b - 1) / b;
        // Counts the history, the block buffers and the filter and input spectra of block + 1 bins
        // each; partitionCount here is one more than the constructor's partitions.
        return (b - 1 + 4 * limits::chunkFrames) + 8 * b + 2 * partitionCount * (b + 1) * 2;
    }

    long long GetPrewarmSamples() const override { return 0; }
    bool settlesExactly() const override { return true; }
    double workPerSample() const override { return 2.0 * block + 4.0 * partitions; }
    std::int64_t stateFloats() const override { return floatsFor (taps); }

    void processChunk (const float* in, float* out, std::ptrdiff_t, int n) override
    {
        for (int done = 0; done < n;)
        {
            // At most up to the end of the current block, so each step completes at most one block
            // and finishBlock runs exactly when one fills.
            const int m = std::min (n - done, block - pos);
            if (historyPos + m > static_cast<int> (history.size()))
            {
                std::memmove (history.data(), history.data() + historyPos - (block - 1),
                              static_cast<std::size_t> (block - 1) * sizeof (float));
                historyPos = block - 1;
            }
            std::memcpy (history.data() + historyPos, in + done, static_cast<std::size_t> (m) * sizeof (float));
            // The same input also fills the second half of the FFT segment at the current offset.
            std::memcpy (segment.data() + block + pos, in + done, static_cast<std::size_t> (m) * sizeof (float));
            const kernels::Source source { history.data() + historyPos, -1 };
            // The head applies taps 0 to block - 1 and the bias directly, so the newest samples
            // need no wait.
            head.run (table, &source, out + done, 0, nullptr, 0, m);
            for (int i = 0; i < m; ++i)
                out[done + i] += tail[static_cast<std::size_t> (pos + i)];
            historyPos += m;
            pos += m;
            done += m;
            if (pos == block)
                finishBlock();
        }
    }

protected:
    void onPrepare (int) override
    {
        // Like the direct form, the input history survives a Reset.
        if (history.empty())
        {
            // Room for block - 1 history samples plus 4 x chunkFrames of new input, as floatsFor
            // counts.
            history.assign (static_cast<std::size_t> (block - 1 + 4 * limits::chunkFrames), 0.0f);
            historyPos = block - 1;
            const int bins = fft.bins();
            segment.assign (static_cast<std::size_t> (2 * block), 0.0f);
            tail.assign (static_cast<std::size_t> (block), 0.0f);
            result.assign (static_cast<std::size_t> (2 * block), 0.0f);
            spectraRe.assign (static_cast<std::size_t> (std::max (partitions, 1) * bins), 0.0f);
            spectraIm.assign (spectraRe.size(), 0.0f);
            sumRe.assign (static_cast<std::size_t> (bins), 0.0f);
            sumIm.assign (static_cast<std::size_t> (bins), 0.0f);
        }
    }

private:
    // The block just completed joins the spectra; the next block's tail is their sum of products.
    void finishBlock()
    {
        const int bins = fft.bins();
        // The spectra form a ring of `partitions` slots; the slot overwritten held the oldest
        // spectrum, no longer needed by any partition.
        newest = (newest + 1) % partitions;
        // The segment holds the previous block in its first half and the completed block in its
        // second, the 2 x block window overlap-save needs.
        fft.forward (segment.data(), spectraRe.data() + newest * bins, spectraIm.data() + newest * bins);
        std::fill (sumRe.begin(), sumRe.end(), 0.0f);
        std::fill (sumIm.begin(), sumIm.end(), 0.0f);
        for (int p = 0; p < partitions; ++p)
        {
            const int slot = (newest - p + partitions) % partitions; // input block p + 1 blocks ago
            const float* __restrict xr = spectraRe.data() + slot * bins;
            const float* __restrict xi = spectraIm.data() + slot * bins;
            const float* __restrict hr = filterRe.data() + p * bins;
            const float* __restrict hi = filterIm.data() + p * bins;
            float* __restrict sr = sumRe.data();
            float* __restrict si = sumIm.data();
            for (int k = 0; k < bins; ++k)
            {
                sr[k] += xr[k] * hr[k] - xi[k] * hi[k];
                si[k] += xr[k] * hi[k] + xi[k] * hr[k];
            }
        }
        // The inverse is unscaled, hence the 1 / (2 x block) factor, e.g. 1/128 for block 64. Only
        // the second half is kept; the first half is wrapped around circularly.
        fft.inverse (sumRe.data(), sumIm.data(), result.data());
        const float scale = 1.0f / static_cast<float> (2 * block);
        for (int i = 0; i < block; ++i)
            tail[static_cast<std::size_t> (i)] = result[static_cast<std::size_t> (block + i)] * scale;
        // The completed block becomes the first half of the next segment.
        std::memcpy (segment.data(), segment.data() + block, static_cast<std::size_t> (block) * sizeof (float));
        // Starts the next block, whose tail was just computed.
        pos = 0;
    }

    int taps, block;
    RealFft fft;
    Gemm head;
    int partitions = 0;
    std::vector<float> filterRe, filterIm;
    std::vector<float> history;
    int historyPos = 0;
    std::vector<float> segment, tail, result, spectraRe, spectraIm, sumRe, sumIm;
    int pos = 0, newest = 0;
};

std::string lowerCase (std::string s)
{
    for (auto& c : s)
        c = static_cast<char> (std::tolower (static_cast<unsigned char> (c)));
    return s;
}
} // namespace

ModelPtr buildLinear (const json& config, const std::vector<float>& weights, double, BuildContext& context)
{
    const ConfigReader reader (config, "Invalid Linear config");
    // Every check here fails with a message naming the Linear config.
    const int receptiveField = reader.integer ("receptive_field", 1, static_cast<int> (limits::maxReceptiveField));
    const bool hasBias = reader.boolean ("bias");
    if (reader.integerOr ("in_channels", 1, 1, limits::maxChannels) != 1
        || reader.integerOr ("out_channels", 1, 1, limits::maxChannels) != 1)
        fail ("Invalid Linear config: only one input and one output channel are supported.");

    // Without an implementation key, responses above 256 taps use the partitioned form.
    bool partitioned = receptiveField > 256;
    if (const json* implementation = reader.find ("implementation"))
    {
        if (! implementation->is_string())
            fail (reader.describe ("implementation") + " must be a string.");
        const std::string name = implementation->get<std::string>();
        // Names are matched case-insensitively.
        const std::string lower = lowerCase (name);
        // Every implementation computes the same convolution; they differ only in rounding.
        if (lower != "auto" && lower != "direct" && lower != "legacy" && lower != "old" && lower != "fft"
            && lower != "partitioned_fft" && lower != "partitioned-fft")
            fail ("Unsupported Linear implementation: " + name);
        // direct, legacy and old select the direct form, fft and both partitioned spellings the
        // partitioned one, and auto keeps the size rule.
        if (lower != "auto")
            partitioned = lower != "direct" && lower != "legacy" && lower != "old";
    }

    if (static_cast<std::int64_t> (weights.size()) != receptiveField + (hasBias ? 1 : 0))
        fail ("Params vector does not match expected size based on architecture parameters");

    // A response no longer than one partition runs directly whatever was asked.
    partitioned = partitioned && receptiveField > PartitionedLinear::blockFor (receptiveField);
    // Example: asking for fft with 40 taps gives block 32 and one partition; with 30 taps the
    // direct form runs.
    if (partitioned)
    {
        // Reserving before construction makes an oversized response fail before its buffers are
        // allocated.
        reserveState (context, PartitionedLinear::floatsFor (receptiveField));
        return std::make_unique<PartitionedLinear> (weights, receptiveField, hasBias);
    }
    reserveState (context, DirectLinear::floatsFor (receptiveField));
    return std::make_unique<DirectLinear> (weights, receptiveField, hasBias);
}
} // namespace nam::detail
