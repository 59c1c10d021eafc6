#pragma once

namespace zeqgrit
{
/** tanh in single precision as a 13/6 rational minimax fit, within a few ulp of std::tanh over
    the whole float range. Inline and branch-light, so the shaper's loops vectorise and the audio
    thread never calls into libm for its hottest function. */
inline float fastTanh (float x) noexcept
{
    // Beyond this the fit's value rounds to +-1 in single precision.
    constexpr float clamp = 7.90531110763549805f;

    constexpr float a1 = 4.89352455891786e-03f, a3 = 6.37261928875436e-04f, a5 = 1.48572235717979e-05f,
                    a7 = 5.12229709037114e-08f, a9 = -8.60467152213735e-11f, a11 = 2.00018790482477e-13f,
                    a13 = -2.76076847742355e-16f;
    constexpr float b0 = 4.89352518554385e-03f, b2 = 2.26843463243900e-03f, b4 = 1.18534705686654e-04f,
                    b6 = 1.19825839466702e-06f;

    // Near zero tanh(x) is x to single precision, and the fit's relative error is largest there.
    if (x > -0.0004f && x < 0.0004f)
        return x;

    const auto c = x < clamp ? (x > -clamp ? x : -clamp) : clamp;
    const auto c2 = c * c;

    auto p = c2 * a13 + a11;
    p = c2 * p + a9;
    p = c2 * p + a7;
    p = c2 * p + a5;
    p = c2 * p + a3;
    p = c2 * p + a1;
    p = c * p;

    auto q = c2 * b6 + b4;
    q = c2 * q + b2;
    q = c2 * q + b0;

    return p / q;
}
} // namespace zeqgrit
