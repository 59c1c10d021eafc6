#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zeqgrit::pedal::Palette
{
// The pedal's ten colours as ARGB words (alpha in the top byte). Every drawing routine of the
// editor takes its colours from here, so the face stays one family of golds on near-black.
inline constexpr juce::uint32 gold        = 0xFFC9A63C;
inline constexpr juce::uint32 brightGold  = 0xFFF2C94C;
inline constexpr juce::uint32 glow        = 0xFFFCD965;
inline constexpr juce::uint32 bronze      = 0xFF634D26;
inline constexpr juce::uint32 ink         = 0xFF111111;
inline constexpr juce::uint32 panel       = 0xFF191919;
inline constexpr juce::uint32 rule        = 0xFF2A2622;
inline constexpr juce::uint32 frameTop    = 0xFF1C1B1A;
inline constexpr juce::uint32 frameBottom = 0xFF0A0A0A;
inline constexpr juce::uint32 spark       = 0xFFFFF6DC;
} // namespace zeqgrit::pedal::Palette
