#pragma once

// A real-input FFT of a power-of-two size, for the partitioned convolution of long impulse
// responses. Single precision, twiddles computed in double.

#include <vector>

namespace nam::detail
{
class RealFft
{
public:
    /** size: the number of real samples, a power of two, at least 4. */
    explicit RealFft (int size);

    int size() const { return realSize; }
    int bins() const { return realSize / 2 + 1; }

    /** Spectrum of `in` (size() samples) into re/im (bins() values each). */
    void forward (const float* in, float* re, float* im);

    /** Samples (size() of them, scaled by size()) of the spectrum re/im; the inputs are kept. */
    void inverse (const float* re, const float* im, float* out);

private:
    void transform (float* re, float* im, const float* twiddleIm) const;

    int realSize, n; // n = complex size
    std::vector<int> reversed;
    std::vector<float> twiddleRe, twiddleIm, twiddleImInverse; // at [h + j] for half-length h
    std::vector<float> splitRe, splitIm;                        // e^{-2 pi i k / size}, k < n
    std::vector<float> workRe, workIm;
};
} // namespace nam::detail
