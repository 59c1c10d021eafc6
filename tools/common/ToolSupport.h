#pragma once

// Small pieces the project's own tools and benchmarks share.

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace zeqgrit::tools
{
/** Writes an image as a PNG, replacing the file; false when it cannot. */
inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat png;
    return stream.openedOk() && png.writeImageToStream (image, stream);
}

/** Points HOME at a fresh temporary folder for its lifetime: a processor reads and writes the
    usage file and the presets under Documents, and a tool must never touch the user's own.
    Windows finds Documents without HOME: a Windows build of a tool runs only in a throwaway Wine
    prefix (the Windows checks make a fresh one). */
struct TemporaryHome
{
    TemporaryHome()
    {
        folder.createDirectory();
       #if JUCE_WINDOWS
        _putenv_s ("HOME", folder.getFullPathName().toRawUTF8());
       #else
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
       #endif
    }

    ~TemporaryHome() { folder.deleteRecursively(); }

    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zeqgrit-tool-home", {}, false);
};
} // namespace zeqgrit::tools
