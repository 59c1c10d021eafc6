#include "plugin/UntrustedXml.h"

namespace zeqgrit
{
namespace
{
    // Only comments and character data may start with "<!"; anything else is a definition.
    bool hasMarkupDeclaration (const juce::String& text)
    {
        for (auto index = text.indexOf ("<!"); index >= 0; index = text.indexOf (index + 2, "<!"))
        {
            const auto rest = text.substring (index + 2, index + 9);

            if (! rest.startsWith ("--") && ! rest.startsWith ("[CDATA["))
                return true;
        }

        return false;
    }

    // Every element costs a '<', so this bounds how deep the parser can descend.
    bool hasTooManyTags (const juce::String& text)
    {
        int count = 0;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (p.getAndAdvance() == '<' && ++count > maximumTagCount)
                return true;

        return false;
    }
} // namespace

std::unique_ptr<juce::XmlElement> parseUntrustedXml (const juce::String& text, size_t maximumBytes)
{
    if (text.getNumBytesAsUTF8() > maximumBytes || hasMarkupDeclaration (text) || hasTooManyTags (text))
        return nullptr;

    juce::XmlDocument document (text);
    return document.getDocumentElement();
}
} // namespace zeqgrit
