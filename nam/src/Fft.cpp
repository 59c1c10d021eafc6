/*
 * Implements a radix-2 real FFT by packing the `size` real samples into a complex sequence of half
 * that length, running an in-place iterative complex FFT on it, and separating the result into the
 * size/2 + 1 bins of the real spectrum. inverse reverses the separation, then runs the same
 * complex transform with conjugated twiddles, without scaling. The constructor precomputes the
 * bit-reversal permutation, per-stage twiddles and split factors and allocates the work buffers,
 * so forward and inverse allocate nothing. Both use workRe and workIm, so one RealFft must not run
 * two transforms at once.
 */
#include "Fft.h"

#include <cmath>

namespace nam::detail
{
RealFft::RealFft (int size) : realSize (size), n (size / 2)
{
    // bits = log2(n) for a power-of-two n. Example: size 8 gives n 4, bits 2 and reversed = {0, 2,
    // 1, 3}.
    int bits = 0;
    while ((1 << bits) < n)
        ++bits;
    reversed.resize (static_cast<std::size_t> (n));
    for (int i = 0; i < n; ++i)
    {
        int r = 0;
        for (int b = 0; b < bits; ++b)
            r |= ((i >> b) & 1) << (bits - 1 - b);
        reversed[static_cast<std::size_t> (i)] = r;
    }

    const double pi = 3.14159265358979323846;
    twiddleRe.assign (static_cast<std::size_t> (n), 0.0f);
    twiddleIm.assign (static_cast<std::size_t> (n), 0.0f);
    twiddleImInverse.assign (static_cast<std::size_t> (n), 0.0f);
    // Stage h uses e^{-i pi j / h} at index h + j; the stages fill the disjoint ranges [h, 2h), so
    // n entries hold them all and index 0 stays unused. Example n = 4: index 1 holds (1, 0), index
    // 2 holds (1, 0) and index 3 holds (0, -1).
    for (int h = 1; h < n; h *= 2)
        for (int j = 0; j < h; ++j)
        {
            const double angle = -pi * j / h;
            twiddleRe[static_cast<std::size_t> (h + j)] = static_cast<float> (std::cos (angle));
            twiddleIm[static_cast<std::size_t> (h + j)] = static_cast<float> (std::sin (angle));
            // The inverse transform differs only in the sign of the imaginary twiddle parts.
            twiddleImInverse[static_cast<std::size_t> (h + j)] = -twiddleIm[static_cast<std::size_t> (h + j)];
        }
    splitRe.resize (static_cast<std::size_t> (n));
    splitIm.resize (static_cast<std::size_t> (n));
    // Split factors e^{-2 pi i k / size}, which rotate the odd-sample spectrum when the two halves
    // are combined.
    for (int k = 0; k < n; ++k)
    {
        const double angle = -2.0 * pi * k / realSize;
        splitRe[static_cast<std::size_t> (k)] = static_cast<float> (std::cos (angle));
        splitIm[static_cast<std::size_t> (k)] = static_cast<float> (std::sin (angle));
    }
    workRe.resize (static_cast<std::size_t> (n));
    workIm.resize (static_cast<std::size_t> (n));
}

// Expects its input already in bit-reversed order and works in place, doubling the butterfly span
// h each stage. Each butterfly computes t = w b, then b = a - t and a = a + t; b is written first
// because it needs the old a.
void RealFft::transform (float* __restrict re, float* __restrict im, const float* __restrict wIm) const
{
    const float* __restrict wRe = twiddleRe.data();
    for (int h = 1; h < n; h *= 2)
        for (int base = 0; base < n; base += 2 * h)
        {
            float* __restrict aRe = re + base;
            float* __restrict aIm = im + base;
            float* __restrict bRe = re + base + h;
            float* __restrict bIm = im + base + h;
            const float* __restrict cRe = wRe + h;
            const float* __restrict cIm = wIm + h;
            for (int j = 0; j < h; ++j)
            {
                const float tRe = cRe[j] * bRe[j] - cIm[j] * bIm[j];
                const float tIm = cRe[j] * bIm[j] + cIm[j] * bRe[j];
                bRe[j] = aRe[j] - tRe;
                bIm[j] = aIm[j] - tIm;
                aRe[j] = aRe[j] + tRe;
                aIm[j] = aIm[j] + tIm;
            }
        }
}

void RealFft::forward (const float* in, float* re, float* im)
{
    // The even samples as real parts, the odd ones as imaginary parts: a complex FFT of half the
    // size, then the two interleaved spectra are separated.
    float* zr = workRe.data();
    float* zi = workIm.data();
    for (int i = 0; i < n; ++i)
    {
        // Scattering into bit-reversed positions is what lets transform run in place in natural
        // order.
        const int r = reversed[static_cast<std::size_t> (i)];
        zr[r] = in[2 * i];
        zi[r] = in[2 * i + 1];
    }
    transform (zr, zi, twiddleIm.data());

    // Bin 0 is the even sum plus the odd sum and bin n their difference; both are real for real
    // input.
    re[0] = zr[0] + zi[0];
    im[0] = 0.0f;
    re[n] = zr[0] - zi[0];
    im[n] = 0.0f;
    for (int k = 1; k < n; ++k)
    {
        const float ar = zr[k], ai = zi[k], br = zr[n - k], bi = -zi[n - k]; // Z[k], conj Z[n-k]
        const float evenRe = 0.5f * (ar + br), evenIm = 0.5f * (ai + bi);
        const float oddRe = 0.5f * (ai - bi), oddIm = -0.5f * (ar - br); // (Z[k] - conj Z[n-k]) / 2i
        const float wr = splitRe[static_cast<std::size_t> (k)], wi = splitIm[static_cast<std::size_t> (k)];
        // X[k] = E[k] + W^k O[k], with W the split factor.
        re[k] = evenRe + (wr * oddRe - wi * oddIm);
        im[k] = evenIm + (wr * oddIm + wi * oddRe);
    }
}

void RealFft::inverse (const float* re, const float* im, float* out)
{
    float* zr = workRe.data();
    float* zi = workIm.data();
    // At k = 0 this reads bin n, the Nyquist bin, so `re` and `im` need all bins() values.
    for (int k = 0; k < n; ++k)
    {
        // Even and odd spectra back from X[k] and conj X[n-k]; Z = even + i odd.
        const float ar = re[k], ai = im[k], br = re[n - k], bi = -im[n - k];
        // The even and odd parts are left doubled; with the unscaled n-point transform this yields
        // samples scaled by 2n, the size().
        const float evenRe = ar + br, evenIm = ai + bi;
        const float dRe = ar - br, dIm = ai - bi;
        // The conjugate split factor undoes the forward rotation of the odd spectrum.
        const float wr = splitRe[static_cast<std::size_t> (k)], wi = -splitIm[static_cast<std::size_t> (k)];
        const float oddRe = wr * dRe - wi * dIm, oddIm = wr * dIm + wi * dRe;
        const int r = reversed[static_cast<std::size_t> (k)];
        // Z = E + i O, so its real part is E_re - O_im and its imaginary part E_im + O_re.
        zr[r] = evenRe - oddIm;
        zi[r] = evenIm + oddRe;
    }
    transform (zr, zi, twiddleImInverse.data());
    for (int i = 0; i < n; ++i)
    {
        // The real and imaginary parts of Z are the even and odd samples again.
        out[2 * i] = zr[i];
        out[2 * i + 1] = zi[i];
    }
}
} // namespace nam::detail
