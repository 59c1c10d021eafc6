#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace
{
/** Where Debian's ardour package puts its headless VST3 scanner (the folder names the major
    version); it needs its own libraries from the same folder. */
juce::File findArdourScanner()
{
    for (const auto& folder : juce::File ("/usr/lib").findChildFiles (juce::File::findDirectories, false, "ardour*"))
        if (const auto scanner = folder.getChildFile ("ardour-vst3-scanner"); scanner.existsAsFile())
            return scanner;

    return {};
}

/** Sets an environment variable for the children started in its lifetime. */
class ScopedEnvironment
{
public:
    ScopedEnvironment (const char* nameIn, const juce::String& value) : name (nameIn)
    {
        if (const auto* old = std::getenv (name))
            previous = old;

        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironment()
    {
        if (previous)
            setenv (name, previous->c_str(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;
    std::optional<std::string> previous;
};
} // namespace

// A second, independent host's view of the bundle: what a digital audio workstation would list.
TEST (ArdourScanner, ListsTheEffectWithItsVendorCategoryAndCodes)
{
    const auto scanner = findArdourScanner();
    ASSERT_TRUE (scanner.existsAsFile()) << "ardour-vst3-scanner is missing: install Debian's ardour package";

    zeqgrit::test::TempFolder cache;
    ScopedEnvironment libraries ("LD_LIBRARY_PATH", scanner.getParentDirectory().getFullPathName());
    ScopedEnvironment cacheHome ("XDG_CACHE_HOME", cache.folder().getFullPathName());

    juce::ChildProcess process;
    ASSERT_TRUE (process.start (juce::StringArray { scanner.getFullPathName(), "-f", "-v", ZEQGRIT_BUNDLE_PATH }));
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 0u) << output;

    EXPECT_TRUE (output.contains ("FactoryInfo: 'Morvellian Tech'")) << output;
    EXPECT_TRUE (output.contains ("Class: 0 'Zeq-Grit' 'Audio Module Class'")) << output;
    EXPECT_TRUE (output.contains ("Found Plugin: Zeq-Grit")) << output;

    // The scanner's cache entry is what the host keeps about the effect.
    const auto entries = cache.folder().findChildFiles (juce::File::findFiles, true, "*.v3i");
    ASSERT_EQ (entries.size(), 1) << output;

    const auto cacheXml = juce::parseXML (entries.getFirst());
    ASSERT_NE (cacheXml, nullptr);
    const auto* info = cacheXml->getChildByName ("VST3Info");
    ASSERT_NE (info, nullptr) << cacheXml->toString();

    EXPECT_EQ (info->getStringAttribute ("name"), "Zeq-Grit");
    EXPECT_EQ (info->getStringAttribute ("vendor"), "Morvellian Tech");
    EXPECT_EQ (info->getStringAttribute ("category"), "Fx");
    EXPECT_EQ (info->getStringAttribute ("version"), "1.3.0");
    EXPECT_TRUE (info->getStringAttribute ("sdk-version").startsWith ("VST 3")) << info->getStringAttribute ("sdk-version");
    EXPECT_EQ (info->getIntAttribute ("n_inputs"), 2);
    EXPECT_EQ (info->getIntAttribute ("n_outputs"), 2);
    EXPECT_EQ (info->getIntAttribute ("n_midi_inputs"), 0);

    // The class identifier ends with the maker code "Korv" and the effect code "ZeqG".
    EXPECT_TRUE (info->getStringAttribute ("uid").endsWithIgnoreCase ("4B6F72765A657147")) << info->getStringAttribute ("uid");
}
