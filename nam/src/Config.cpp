/*
 * Validating conversions from JSON values to integers, numbers, booleans and strings. Each failure
 * throws std::runtime_error with a message built from a context and a key. ConfigReader wraps one
 * object, keeps a reference to it and treats null values as absent. Required getters fail when a
 * key is missing. The "Or" variants return the fallback only for an absent or null key; a present
 * value of the wrong type still fails.
 */
#include "Config.h"

#include <cmath>

namespace nam::detail
{
void fail (const std::string& message) { throw std::runtime_error (message); }

int toInteger (const json& value, const std::string& what, int lo, int hi)
{
    const std::string range = " must be an integer from " + std::to_string (lo) + " to " + std::to_string (hi);
    if (value.is_number_integer())
    {
        // Unsigned values are compared as uint64 against hi first, so a huge value cannot wrap
        // negative; once it is within hi, the cast for the lo check is exact.
        if (value.is_number_unsigned())
        {
            const auto v = value.get<std::uint64_t>();
            if (v <= static_cast<std::uint64_t> (hi) && static_cast<std::int64_t> (v) >= lo)
                return static_cast<int> (v);
        }
        else
        {
            const auto v = value.get<std::int64_t>();
            if (v >= lo && v <= hi)
                return static_cast<int> (v);
        }
        fail (what + range + " (found " + value.dump() + ").");
    }
    // Only finite, integral floats within the range pass: 3.0 gives 3, while 3.5, infinity and NaN
    // fail.
    if (value.is_number_float())
    {
        const double v = value.get<double>();
        if (std::isfinite (v) && v == std::floor (v) && v >= lo && v <= hi)
            return static_cast<int> (v);
        fail (what + range + " (found " + value.dump() + ").");
    }
    // Strings, booleans, arrays and objects fall through to here, with no "found" part in the
    // message.
    fail (what + range + ".");
}

double toNumber (const json& value, const std::string& what)
{
    if (! value.is_number())
        fail (what + " must be a number.");
    // Integer values are accepted as well and converted to double.
    return value.get<double>();
}

bool toBoolean (const json& value, const std::string& what)
{
    if (! value.is_boolean())
        fail (what + " must be true or false.");
    return value.get<bool>();
}

// The reader holds a reference, so the JSON object must outlive it.
ConfigReader::ConfigReader (const json& object, std::string context) : obj (object), where (std::move (context))
{
    if (! obj.is_object())
        fail (where + ": expected a JSON object.");
}

const json* ConfigReader::find (const char* key) const
{
    const auto it = obj.find (key);
    if (it == obj.end() || it->is_null())
        return nullptr;
    return &*it;
}

const json& ConfigReader::get (const char* key) const
{
    if (const json* value = find (key))
        return *value;
    // fail never returns, so no value is needed after it.
    fail (where + ": missing required key \"" + key + "\".");
}

// For example: Invalid WaveNet config: "channels".
std::string ConfigReader::describe (const char* key) const { return where + ": \"" + key + "\""; }

int ConfigReader::integer (const char* key, int lo, int hi) const { return toInteger (get (key), describe (key), lo, hi); }

int ConfigReader::integerOr (const char* key, int fallback, int lo, int hi) const
{
    const json* value = find (key);
    // The fallback itself is returned without a range check.
    return value != nullptr ? toInteger (*value, describe (key), lo, hi) : fallback;
}

bool ConfigReader::boolean (const char* key) const { return toBoolean (get (key), describe (key)); }

bool ConfigReader::booleanOr (const char* key, bool fallback) const
{
    const json* value = find (key);
    return value != nullptr ? toBoolean (*value, describe (key)) : fallback;
}

double ConfigReader::number (const char* key) const { return toNumber (get (key), describe (key)); }

double ConfigReader::numberOr (const char* key, double fallback) const
{
    const json* value = find (key);
    return value != nullptr ? toNumber (*value, describe (key)) : fallback;
}

std::string ConfigReader::string (const char* key) const
{
    const json& value = get (key);
    if (! value.is_string())
        fail (describe (key) + " must be a string.");
    return value.get<std::string>();
}
} // namespace nam::detail
