#pragma once

#include <juce_core/juce_core.h>

namespace zeqgrit
{
/** Parses XML that comes from other people's projects and files. The framework's parser expands
    entities from a document type definition without limit (a few hundred bytes can keep it busy
    for minutes) and can be pointed at other files by one, so documents with any definition are
    refused, as are texts longer than `maximumBytes`. It also descends one call per open element,
    so a few thousand nested elements (a dozen kilobytes) overflow the stack: texts with more than
    `maximumTagCount` '<' are refused too. Returns null when the text is refused or does not parse. */
std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, size_t maximumBytes);

// Generous for a state or a preset: 32 parameters and two paths take a few kilobytes.
inline constexpr size_t maximumDocumentBytes = 1024 * 1024;

// A state or a preset holds a few dozen elements; this many nested ones still take well under
// 256 KB of stack.
inline constexpr int maximumTagCount = 512;
} // namespace zeqgrit
