/*
 * Runs the conformance checker as a child process on the built bundle and on hand-made bundles,
 * then checks its report. runChecker parses the checker's output into PASS and FAIL lines plus a
 * summary line. makeBundle lays out a bundle folder so that a given binary, or an empty file, sits
 * where the module belongs. The tests tell outcomes apart by exit code: 0 when every check passes,
 * 1 when some fail, 2 when the bundle cannot be loaded and 3 when the module crashes.
 */
#include "support/TempHome.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// One PASS or FAIL line. The name is the text up to the first ": ", and the detail is everything
// after it, or empty when the line has no ": ".
struct CheckLine
{
    bool passed;
    std::string name, detail;
};

/** One run of the checker, its output parsed into check lines. */
struct CheckerRun
{
    // Stays -1 when the checker could not be started, and then lines and summary stay empty too.
    int exitCode = -1;
    std::string output;
    std::vector<CheckLine> lines;
    // The last line that starts with "zeqgrit-vst3check: ", or empty if the checker printed none.
    std::string summary;

    // Returns the first line with this name, or null. A later line with the same name is never
    // returned.
    const CheckLine* find (const std::string& name) const
    {
        for (const auto& line : lines)
            if (line.name == name)
                return &line;

        return nullptr;
    }

    // Copies of the failing lines, in the order the checker printed them.
    std::vector<CheckLine> failures() const
    {
        std::vector<CheckLine> failed;

        for (const auto& line : lines)
            if (! line.passed)
                failed.push_back (line);

        return failed;
    }
};

// Reads all of the checker's output first, then waits up to 60 seconds for it to exit before
// taking the exit code.
CheckerRun runChecker (const juce::String& bundle)
{
    juce::ChildProcess process;
    CheckerRun run;

    if (! process.start (juce::StringArray { ZEQGRIT_VST3CHECK_PATH, bundle }))
        return run;

    run.output = process.readAllProcessOutput().toStdString();
    process.waitForProcessToFinish (60000);
    run.exitCode = static_cast<int> (process.getExitCode());

    for (const auto& text : juce::StringArray::fromLines (juce::String (run.output)))
    {
        // Only lines that begin with exactly "PASS " or "FAIL " count, and substring (5) drops
        // those five characters. For example, "FAIL module.load: cannot load X" gives the name
        // "module.load" and the detail "cannot load X".
        const bool pass = text.startsWith ("PASS "), fail = text.startsWith ("FAIL ");

        // A summary line is kept even though it is neither PASS nor FAIL. A later one replaces an
        // earlier one.
        if (text.startsWith ("zeqgrit-vst3check: "))
            run.summary = text.toStdString();

        if (! pass && ! fail)
            continue;

        const auto rest = text.substring (5);
        const auto colon = rest.indexOf (": ");

        run.lines.push_back ({ pass,
                               (colon < 0 ? rest : rest.substring (0, colon)).toStdString(),
                               (colon < 0 ? juce::String() : rest.substring (colon + 2)).toStdString() });
    }

    return run;
}

// The folder under Contents that holds the module for this machine: aarch64 builds use
// aarch64-linux and every other build uses x86_64-linux.
juce::String architectureFolder()
{
   #if defined (__aarch64__)
    return "aarch64-linux";
   #else
    return "x86_64-linux";
   #endif
}

/** NAME.vst3 in the folder, holding the given binary (or an empty file) as its module. */
juce::File makeBundle (const juce::File& folder, const juce::String& name, const juce::File& binary)
{
    const auto bundle = folder.getChildFile (name + ".vst3");
    // On x86-64, makeBundle (folder, "Empty", {}) gives
    // folder/Empty.vst3/Contents/x86_64-linux/Empty.so.
    const auto module = bundle.getChildFile ("Contents").getChildFile (architectureFolder()).getChildFile (name + ".so");
    module.getParentDirectory().createDirectory();

    // A default File as the binary means an empty module file, which is what the "Empty" case uses
    // to get a module that is no shared library.
    if (binary == juce::File())
        module.create();
    else
        binary.copyFileTo (module);

    return bundle;
}
} // namespace

TEST (Vst3Check, TheBuiltBundlePassesEveryCheck)
{
    const auto run = runChecker (ZEQGRIT_BUNDLE_PATH);

    // Each failing line is reported on its own, so a failed run names every failed check, not just
    // a wrong exit code.
    for (const auto& failure : run.failures())
        ADD_FAILURE() << failure.name << ": " << failure.detail;

    EXPECT_EQ (run.exitCode, 0) << run.output;
    // The summary must count exactly the parsed lines. If 40 lines were parsed, it must read "all
    // 40 checks pass", so a line the parser dropped shows up here.
    EXPECT_EQ (run.summary, "zeqgrit-vst3check: all " + std::to_string (run.lines.size()) + " checks pass");

    // The checker must really have gone through every group, not stopped early and passed.
    const char* required[] = {
        "module.load", "module.entry", "factory.vendor", "factory.class[0].info2", "factory.class[1].info2",
        "factory.class-ids", "factory.categories", "component.initialize", "connection.connect",
        "controller.component-state", "component.terminate", "buses.count", "buses.accepts[stereo/stereo]",
        "buses.accepts[mono/mono]", "buses.refuses[mono/stereo]", "buses.activate", "parameters.count",
        "parameters.flags", "parameters.string-round-trip", "parameters.plain-normalized", "parameters.set-get",
        "units.program-names", "processing.cycle[1].parameter-changes", "processing.cycle[2].latency",
        "processing.parameter-extremes", "processing.setup[44100 Hz offline]", "processing.setup[96000 Hz realtime]",
        "processing.mono", "state.round-trip", "state.controller-follows-component", "state.garbage[random-bytes]",
        "module.exit", "module.host-references"
    };

    // ASSERT_NE stops at the first required name that has no line, because the next step reads
    // that line's fields.
    for (const auto* name : required)
    {
        const auto* line = run.find (name);
        ASSERT_NE (line, nullptr) << "no line for " << name << " in\n" << run.output;
        EXPECT_TRUE (line->passed) << name << ": " << line->detail;
    }
}

TEST (Vst3Check, RefusesWhatCannotBeLoadedWithAClearError)
{
    zeqgrit::test::TempFolder temp;
    const auto& folder = temp.folder();
    // Hollow.vst3 is a real but empty folder, which sets it apart from Nowhere.vst3, which is
    // never created.
    folder.getChildFile ("Hollow.vst3").createDirectory();

    struct Case
    {
        const char* what;
        juce::File bundle;
        const char* failingCheck;
        const char* detail;
    };

    const Case cases[] = {
        { "a bundle that does not exist", folder.getChildFile ("Nowhere.vst3"), "module.bundle", "no such bundle: " },
        { "a folder without a module", folder.getChildFile ("Hollow.vst3"), "module.bundle", "not a VST3 bundle" },
        { "a module that is no shared library", makeBundle (folder, "Empty", {}), "module.load", "cannot load " },
        { "a module without the Linux entry points", makeBundle (folder, "NoEntry", juce::File (ZEQGRIT_FAKE_NO_ENTRY_PATH)),
          "module.exports", "missing ModuleEntry, ModuleExit" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto run = runChecker (c.bundle.getFullPathName());

        // Every bundle that cannot be loaded must exit with 2 and have exactly one failing line,
        // the check named in its case.
        EXPECT_EQ (run.exitCode, 2) << run.output;
        ASSERT_EQ (run.failures().size(), 1u) << run.output;
        EXPECT_EQ (run.failures().front().name, c.failingCheck);
        EXPECT_NE (run.failures().front().detail.find (c.detail), std::string::npos) << run.failures().front().detail;
        // In every case, including those that fail at module.bundle or module.exports, the output
        // must also name the bundle's full path after "cannot load ".
        EXPECT_NE (run.output.find ("cannot load " + c.bundle.getFullPathName().toStdString()), std::string::npos) << run.output;
    }
}

TEST (Vst3Check, FailsAFactoryThatBreaksTheRules)
{
    zeqgrit::test::TempFolder temp;
    const auto run = runChecker (makeBundle (temp.folder(), "Broken", juce::File (ZEQGRIT_FAKE_BROKEN_PATH)).getFullPathName());

    // Exit code 1, not 2: the module loads, but its factory fails checks.
    EXPECT_EQ (run.exitCode, 1) << run.output;
    EXPECT_NE (run.summary.find ("checks fail"), std::string::npos) << run.output;

    struct Expected
    {
        const char* check;
        const char* detail;
    };

    // Both factory.class[0].info2 entries are matched through find against the first line of that
    // name. That line's detail must therefore hold both the version complaint and the subcategory
    // complaint.
    const Expected failures[] = {
        { "factory.vendor", "got \"Someone Else\"" },
        { "factory.class-count", "1 classes" },
        { "factory.class[0]", "name \"Broken\"" },
        { "factory.class[0].info2", "version \"0.0.1\", expected \"1.3.0\"" },
        { "factory.class[0].info2", "subcategories \"Instrument\" lack \"Fx\"" },
        { "factory.class[0].create", "kNoInterface" },
        { "factory.categories", "0 Component Controller Classes" },
        { "component.create", "kNoInterface" },
        { "processing.instance", "kNoInterface" },
        { "state.instance", "kNoInterface" },
    };

    for (const auto& expected : failures)
    {
        const auto* line = run.find (expected.check);
        ASSERT_NE (line, nullptr) << expected.check << " missing from\n" << run.output;
        EXPECT_FALSE (line->passed) << expected.check;
        EXPECT_NE (line->detail.find (expected.detail), std::string::npos) << expected.check << ": " << line->detail;
    }

    // What the broken module does right still passes, and it is unloaded cleanly.
    for (const auto* name : { "module.exports", "factory.class-ids", "factory.create-unknown-class", "module.exit" })
    {
        const auto* line = run.find (name);
        ASSERT_NE (line, nullptr) << name;
        EXPECT_TRUE (line->passed) << name << ": " << line->detail;
    }
}

TEST (Vst3Check, ReportsACrashAgainstTheCheckThatWasRunning)
{
    zeqgrit::test::TempFolder temp;
    const auto run = runChecker (makeBundle (temp.folder(), "Crashing", juce::File (ZEQGRIT_FAKE_CRASHING_PATH)).getFullPathName());

    // In the crashing build, the fake factory's createInstance raises SIGSEGV. The last parsed
    // line must be the check that was running at that moment, with the signal in its detail.
    EXPECT_EQ (run.exitCode, 3) << run.output;
    ASSERT_FALSE (run.lines.empty());
    EXPECT_EQ (run.lines.back().name, "factory.class[0].create");
    EXPECT_EQ (run.lines.back().detail, "the process crashed (signal 11)");
}
