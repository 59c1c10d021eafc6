#pragma once

// Reading a capture file's JSON with messages that say what is wrong. Files are untrusted: every
// number is range-checked before it sizes anything.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace nam::detail
{
using json = nlohmann::json;

[[noreturn]] void fail (const std::string& message);

/** One JSON object of a model's configuration, with the text that prefixes its messages
    ("Invalid WaveNet config, layer array 1"). A key whose value is null counts as absent. */
class ConfigReader
{
public:
    ConfigReader (const json& object, std::string context);

    const std::string& context() const { return where; }
    const json& object() const { return obj; }

    const json* find (const char* key) const;
    bool has (const char* key) const { return find (key) != nullptr; }
    const json& get (const char* key) const;

    int integer (const char* key, int lo, int hi) const;
    int integerOr (const char* key, int fallback, int lo, int hi) const;
    bool boolean (const char* key) const;
    bool booleanOr (const char* key, bool fallback) const;
    double number (const char* key) const;
    double numberOr (const char* key, double fallback) const;
    std::string string (const char* key) const;

    /** A value of this object, for messages: `<context>: "<key>" ...`. */
    std::string describe (const char* key) const;

private:
    const json& obj;
    std::string where;
};

/** An integer from lo to hi, or an exception naming `what`. Integral floats (3.0) are accepted. */
int toInteger (const json& value, const std::string& what, int lo, int hi);
double toNumber (const json& value, const std::string& what);
bool toBoolean (const json& value, const std::string& what);
} // namespace nam::detail
