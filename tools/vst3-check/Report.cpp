/*
 * Prints one PASS or FAIL line per check, flushed at once, and counts the outcomes of each kind.
 * The current stage name is kept twice: as a string for callers, and copied into a fixed buffer
 * that a fatal-signal handler can read. installCrashHandler registers that handler for five
 * signals. When one arrives, it writes "FAIL <stage>: the process crashed (signal N)" with raw
 * write calls and ends the process with exit code 3.
 */
#include "Report.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace zeqgrit::vst3check
{
namespace
{
    // What the signal handler prints: it may only use what is safe inside a handler, so the
    // stage name is kept in a fixed buffer rather than read from a std::string.
    char crashStage[256] = "startup";

    void writeAll (const char* text)
    {
        auto length = std::strlen (text);

        // Loops because write may accept only part of the text; the pointer and the remaining
        // length advance by what was taken.
        while (length > 0)
        {
            const auto written = ::write (STDOUT_FILENO, text, length);

            // An error or a zero-byte write ends the output, so the loop cannot spin forever.
            if (written <= 0)
                return;

            text += written;
            length -= static_cast<size_t> (written);
        }
    }

    void onFatalSignal (int signalNumber)
    {
        char number[16];
        int length = 0;
        char digits[16];

        // Builds the decimal digits in reverse. The length test makes signal 0 still give "0". For
        // example, 15 yields '5' then '1', which the next loop reverses to "15".
        for (auto value = signalNumber; value > 0 || length == 0; value /= 10)
            digits[length++] = static_cast<char> ('0' + value % 10);

        for (int i = 0; i < length; ++i)
            number[i] = digits[length - 1 - i];

        number[length] = '\0';

        writeAll ("FAIL ");
        writeAll (crashStage);
        writeAll (": the process crashed (signal ");
        writeAll (number);
        writeAll (")\n");
        ::_exit (3);
    }
} // namespace

void Report::print (const char* status, const std::string& name, const std::string& detail)
{
    if (detail.empty())
        std::printf ("%s %s\n", status, name.c_str());
    else
        std::printf ("%s %s: %s\n", status, name.c_str(), detail.c_str());

    // Needed because the crash handler leaves through _exit, which drops unflushed stdio buffers.
    std::fflush (stdout);
}

void Report::pass (const std::string& name, const std::string& detail)
{
    ++numPassed;
    print ("PASS", name, detail);
}

void Report::fail (const std::string& name, const std::string& detail)
{
    ++numFailed;
    print ("FAIL", name, detail);
}

bool Report::expect (bool ok, const std::string& name, const std::string& passDetail, const std::string& failDetail)
{
    if (ok)
        pass (name, passDetail);
    else
        fail (name, failDetail);

    return ok;
}

void Report::enter (const std::string& stage)
{
    currentStage = stage;
    // snprintf cuts a long stage name down to 255 characters and always terminates it.
    std::snprintf (crashStage, sizeof (crashStage), "%s", stage.c_str());
}

void Report::installCrashHandler()
{
    for (auto signalNumber : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT })
        std::signal (signalNumber, onFatalSignal);
}
} // namespace zeqgrit::vst3check
