/*
 * Turns font files embedded in the binary into the pedal's fonts. Embedded bytes go through
 * makeTypefaceFromData, which returns a null pointer for missing, unreadable or nameless data.
 * makeFontFromTypeface turns a null pointer into the framework's default font. getPedalFont and
 * getTitleFont keep their typefaces in function-local statics, so the embedded data is read once,
 * on the first call.
 */
#include "editor/PedalFonts.h"

#include "resources/EmbeddedAssets.h"

#if JUCE_LINUX || JUCE_BSD
 #include <ft2build.h>
 #include FT_FREETYPE_H
#endif

namespace zeqgrit::pedal
{
namespace
{
#if JUCE_LINUX || JUCE_BSD
// The framework's FreeType reader dereferences a face it failed to open, so bytes that are not
// a font would crash it: let FreeType try them first.
bool isReadableFont (const void* data, int size)
{
    // Each call creates and frees its own FreeType library, so the check keeps no state between
    // calls; a failed init counts as unreadable.
    FT_Library library = nullptr;

    if (FT_Init_FreeType (&library) != 0)
        return false;

    FT_Face face = nullptr;
    const bool readable = FT_New_Memory_Face (library, static_cast<const FT_Byte*> (data), (FT_Long) size, 0, &face) == 0;

    if (face != nullptr)
        FT_Done_Face (face);

    FT_Done_FreeType (library);
    return readable;
}
#else
bool isReadableFont (const void*, int)
{
    return true;
}
#endif

juce::Typeface::Ptr makeEmbeddedTypeface (const char* key)
{
    int size = 0;
    // size starts at 0, so if the lookup leaves it unset, the size check in makeTypefaceFromData
    // rejects the data.
    const char* data = findEmbeddedAsset (key, size);
    return makeTypefaceFromData (data, size);
}

struct PedalTypefaces
{
    juce::Typeface::Ptr regular = makeEmbeddedTypeface ("JetBrainsMonoRegular_ttf");
    juce::Typeface::Ptr bold = makeEmbeddedTypeface ("JetBrainsMonoBold_ttf");
};
} // namespace

juce::Typeface::Ptr makeTypefaceFromData (const void* data, int size)
{
    if (data == nullptr || size <= 0 || ! isReadableFont (data, size))
        return {};

    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);

    if (typeface == nullptr || typeface->getName().isEmpty())
        return {};

    return typeface;
}

juce::Font makeFontFromTypeface (const juce::Typeface::Ptr& typeface, float height, bool bold)
{
    if (typeface == nullptr)
        return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);

    // The bold flag only matters on the fallback; here the weight comes from the typeface passed
    // in, which is why getPedalFont keeps two faces.
    return juce::Font (typeface).withHeight (height);
}

juce::Font getPedalFont (float height, bool bold)
{
    static const PedalTypefaces faces;
    return makeFontFromTypeface (bold ? faces.bold : faces.regular, height, bold);
}

juce::Font getTitleFont (float height)
{
    static const juce::Typeface::Ptr cinzel = makeEmbeddedTypeface ("CinzelRegular_ttf");
    // bold is left at its default, so the fallback for the title is always the plain default font.
    return makeFontFromTypeface (cinzel, height);
}
} // namespace zeqgrit::pedal
