#pragma once

#include <sstream>
#include <string>
#include <utility>

namespace zeqgrit::vst3check
{
/** Joins its arguments into one text, for the detail of a check. */
template <typename... Parts>
std::string cat (Parts&&... parts)
{
    std::ostringstream out;
    (out << ... << std::forward<Parts> (parts));
    return out.str();
}

/** Prints one line per check ("PASS name: detail" or "FAIL name: detail") as soon as it is
    known, so that the lines before a crash inside the plug-in survive it, and counts them. */
class Report
{
public:
    void pass (const std::string& name, const std::string& detail = {});
    void fail (const std::string& name, const std::string& detail);

    /** Passes or fails the check, with the detail that fits the outcome. */
    bool expect (bool ok, const std::string& name, const std::string& passDetail, const std::string& failDetail);

    /** Names the work in progress: a crash or an exception escaping the plug-in is reported
        against it. */
    void enter (const std::string& stage);
    const std::string& stage() const noexcept { return currentStage; }

    int passed() const noexcept { return numPassed; }
    int failed() const noexcept { return numFailed; }

    /** Reports a fatal signal against the current stage and ends the process; installed as the
        handler of SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT. */
    static void installCrashHandler();

private:
    void print (const char* status, const std::string& name, const std::string& detail);

    std::string currentStage;
    int numPassed = 0, numFailed = 0;
};
} // namespace zeqgrit::vst3check
