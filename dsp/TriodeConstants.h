#pragma once

namespace zeqgrit
{
/** Koren's constants of one triode type; the effect uses a 12AX7 throughout. */
struct TriodeConstants
{
    float mu = 100.0f;     // amplification factor
    float ex = 1.4f;       // exponent
    float kg1 = 1060.0f;
    float kp = 600.0f;
    float kvb = 300.0f;
};
} // namespace zeqgrit
