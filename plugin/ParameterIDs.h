#pragma once

// The parameter IDs are the keys of the parameter tree, the host state, the preset files and the
// editor's attachments: one spelling, kept here.
namespace zeqgrit::ParamIDs
{
inline constexpr const char* drive       = "drive";
inline constexpr const char* polarity    = "polarity";
inline constexpr const char* bias        = "bias";
inline constexpr const char* preCut      = "preCut";
inline constexpr const char* volume      = "volume";
inline constexpr const char* mix         = "mix";
inline constexpr const char* valveMode   = "valveMode";
inline constexpr const char* stage2Gain  = "stage2Gain";
inline constexpr const char* toneCut     = "toneCut";
inline constexpr const char* sag         = "sag";
inline constexpr const char* sagRelease  = "sagRelease";
inline constexpr const char* dynTone     = "dynTone";
inline constexpr const char* octave      = "octave";
inline constexpr const char* drift       = "drift";
inline constexpr const char* namMix      = "namMix";
inline constexpr const char* starve      = "starve";
inline constexpr const char* cleanup     = "cleanup";
inline constexpr const char* chordMode   = "chordMode";
inline constexpr const char* chordBands  = "chordBands";
inline constexpr const char* xoverLow    = "xoverLow";
inline constexpr const char* xoverHigh   = "xoverHigh";
inline constexpr const char* bandTilt    = "bandTilt";
inline constexpr const char* chordKnee   = "chordKnee";
inline constexpr const char* bypass      = "bypass";
inline constexpr const char* uiMode      = "uiMode";
inline constexpr const char* tone        = "tone";
inline constexpr const char* toneHz      = "toneHz";
inline constexpr const char* toneLevel   = "toneLevel";
inline constexpr const char* sample      = "sample";
inline constexpr const char* sampleLevel = "sampleLevel";
inline constexpr const char* sampleLoop  = "sampleLoop";
inline constexpr const char* chordTest   = "chordTest";

// Older states stored the shaper's asymmetry under this ID; restoring converts it to polarity.
inline constexpr const char* legacyAsymmetry = "asymmetry";
} // namespace zeqgrit::ParamIDs
