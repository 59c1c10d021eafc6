#pragma once

// Numbers of the audio road that both the processor's construction and the road itself use.
namespace zeqgrit::road
{
inline constexpr double fallbackSampleRate = 48000.0;
inline constexpr int oversamplingFactor = 4;
inline constexpr int maxChannels = 2;

// The DC blockers after the down-sampler and after the octave rectifier.
inline constexpr double outputBlockerHz = 10.0;
inline constexpr double octaveBlockerHz = 20.0;
} // namespace zeqgrit::road
