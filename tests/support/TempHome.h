#pragma once

#include <juce_core/juce_core.h>

namespace zeqgrit::test
{
/** Points HOME, and so the Documents folder, at a fresh temporary folder for its lifetime, and
    puts the previous HOME back afterwards. */
class TempHome
{
public:
    TempHome();
    ~TempHome();

    const juce::File& folder() const { return home; }
    juce::File documents() const { return home.getChildFile ("Documents"); }

private:
    juce::File home;
    juce::String previousHome;
};

/** A fresh, empty temporary folder, deleted with its contents afterwards. */
class TempFolder
{
public:
    TempFolder();
    ~TempFolder();

    const juce::File& folder() const { return dir; }
    juce::File file (const juce::String& name) const { return dir.getChildFile (name); }

private:
    juce::File dir;
};
} // namespace zeqgrit::test
