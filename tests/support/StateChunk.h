#pragma once

#include <juce_core/juce_core.h>

namespace zeqgrit::test
{
/** XML text in the host state's framing: "VC2!", the text's length, the text, a zero byte. */
inline juce::MemoryBlock frameStateChunk (const juce::String& xmlText)
{
    juce::MemoryBlock chunk;
    juce::MemoryOutputStream out (chunk, false);
    out.writeInt (0x21324356);
    out.writeInt ((int) xmlText.getNumBytesAsUTF8());
    out << xmlText;
    out.writeByte (0);
    return chunk;
}
} // namespace zeqgrit::test
