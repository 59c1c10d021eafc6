/*
 * Makes uniquely named folders in the system temp directory. TempHome also points HOME at its
 * folder for its lifetime and then puts the old value back. TempFolder only deletes its folder.
 */
#include "support/TempHome.h"

#include <cstdlib>

namespace zeqgrit::test
{
namespace
{
    juce::File makeFreshFolder (const char* prefix)
    {
        auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
        // A random hex suffix, checked by getNonexistentChildFile, keeps runs from sharing a
        // folder.
        auto dir = base.getNonexistentChildFile (juce::String (prefix) + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64()), {}, false);
        dir.createDirectory();
        return dir;
    }
} // namespace

TempHome::TempHome()
    : home (makeFreshFolder ("zeqgrit-home-")),
      previousHome (juce::String::fromUTF8 (std::getenv ("HOME") != nullptr ? std::getenv ("HOME") : ""))
{
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
}

TempHome::~TempHome()
{
    setenv ("HOME", previousHome.toRawUTF8(), 1);
    home.deleteRecursively();
}

TempFolder::TempFolder() : dir (makeFreshFolder ("zeqgrit-tmp-")) {}

TempFolder::~TempFolder()
{
    dir.deleteRecursively();
}
} // namespace zeqgrit::test
