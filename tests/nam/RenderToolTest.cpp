// The nam-render tool: renders a capture file's reference output, and reports a file the runtime
// refuses with its message and exit code 1.

#include "NamTestUtil.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sys/wait.h>

namespace nam::test
{
namespace
{
struct ToolRun
{
    int exitCode;
    std::string output;
};

ToolRun runTool (const std::string& arguments)
{
    // The tool path is quoted so spaces survive the shell, and stderr is merged into the captured
    // text so error messages can be compared exactly.
    const std::string command = std::string ("\"") + NAM_RENDER_PATH + "\" " + arguments + " 2>&1";
    FILE* pipe = popen (command.c_str(), "r");
    std::string output;
    std::array<char, 256> buffer {};
    // fgets reads at most 255 characters per call; longer lines arrive in pieces and are joined.
    while (std::fgets (buffer.data(), static_cast<int> (buffer.size()), pipe) != nullptr)
        output += buffer.data();
    const int status = pclose (pipe);
    // A tool ended by a signal reports -1, which matches none of the expected exit codes.
    return { WIFEXITED (status) ? WEXITSTATUS (status) : -1, output };
}

std::string quoted (const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

TEST (RenderTool, rendersTheReferenceOutput)
{
    ScratchFolder scratch;
    const auto out = scratch.path() / "out.f64";
    const auto input = dataDir() / "vectors" / "input_48k.f64";
    // Both models write the same out.f64, so each check reads the file its own run just replaced.
    for (const char* model : { "wavenet", "synth_lstm_2x8" })
    {
        const ToolRun run = runTool (quoted (modelPath (model)) + " 48000 512 " + quoted (input) + " " + quoted (out));
        ASSERT_EQ (run.exitCode, 0) << run.output;
        const auto reference = referenceOutput (model);
        const auto rendered = readDoubles (out);
        ASSERT_EQ (rendered.size(), reference.size());
        // With a reference peak of 0.5 the allowed difference is 1e-5 times 0.5 plus 1e-7, that is
        // 5.1e-6.
        EXPECT_LE (maxDifference (rendered, reference), 1e-5 * peak (reference) + 1e-7) << model;
    }
}

TEST (RenderTool, reportsARefusedFileWithItsMessage)
{
    ScratchFolder scratch;
    const auto broken = dataDir() / "errcases" / "ver_0.4.0.nam";
    const ToolRun run = runTool (quoted (broken) + " 48000 512 " + quoted (dataDir() / "vectors" / "input_48k.f64") + " "
                             + quoted (scratch.path() / "out.f64"));
    EXPECT_EQ (run.exitCode, 1);
    EXPECT_EQ (run.output, "Model config is an unsupported version 0.4.0.\n");
    EXPECT_FALSE (std::filesystem::exists (scratch.path() / "out.f64"));
}

TEST (RenderTool, rejectsBadArguments)
{
    // Exit code 2 is expected for an empty argument list, a zero sample rate and a block size that
    // is not a number.
    EXPECT_EQ (runTool ("").exitCode, 2);
    EXPECT_EQ (runTool ("model.nam 0 512 in.f64 out.f64").exitCode, 2);
    EXPECT_EQ (runTool ("model.nam 48000 zero in.f64 out.f64").exitCode, 2);
}
} // namespace
} // namespace nam::test
