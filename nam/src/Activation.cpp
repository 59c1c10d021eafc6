/*
 * Turns an activation entry of a model configuration into an Activation value, given either a bare
 * name or an object with a "type" name and optional parameters. parse resolves the name through a
 * fixed table. It then reads parameters only when the entry is an object and only for leaky ReLU,
 * PReLU and leaky hardtanh; every other case keeps the struct's defaults. checkRows compares
 * per-channel PReLU slopes with the channel count the activation is applied to. params packs the
 * fields for the kernels, with a pointer into this object's slopes.
 */
#include "Activation.h"

namespace nam::detail
{
namespace
{
bool lookUp (const std::string& name, kernels::Act& kind)
{
    using kernels::Act;
    // Names match exactly and case-sensitively; both spellings of the leaky hardtanh name map to
    // the same kind.
    static const struct
    {
        const char* name;
        Act kind;
    } names[] = { { "Tanh", Act::tanh },
                  { "Hardtanh", Act::hardtanh },
                  { "Fasttanh", Act::fasttanh },
                  { "ReLU", Act::relu },
                  { "LeakyReLU", Act::leakyRelu },
                  { "PReLU", Act::prelu },
                  { "Sigmoid", Act::sigmoid },
                  { "SiLU", Act::silu },
                  { "Hardswish", Act::hardswish },
                  { "LeakyHardtanh", Act::leakyHardtanh },
                  { "LeakyHardTanh", Act::leakyHardtanh },
                  { "Softsign", Act::softsign } };
    // The scan stops at the first match; an unknown name returns false and leaves kind untouched.
    for (const auto& entry : names)
        if (name == entry.name)
        {
            kind = entry.kind;
            return true;
        }
    return false;
}

// An absent or null key gives the fallback, while a present non-number value throws through
// numberOr.
float parameter (const ConfigReader& reader, const char* key, float fallback)
{
    return static_cast<float> (reader.numberOr (key, fallback));
}
} // namespace

Activation Activation::sigmoid()
{
    Activation a;
    a.kind = kernels::Act::sigmoid;
    return a;
}

Activation Activation::parse (const json& config)
{
    Activation a;
    std::string name;
    if (config.is_string())
        name = config.get<std::string>();
    else if (config.is_object())
    {
        const auto type = config.find ("type");
        if (type == config.end() || ! type->is_string())
            fail ("Invalid activation config: an activation object needs a \"type\" name");
        name = type->get<std::string>();
    }
    else
        fail ("Invalid activation config: expected string or object");

    if (! lookUp (name, a.kind))
        fail ("Unknown activation type: " + name);

    // A bare name carries no parameters, so the defaults declared in the struct apply.
    if (! config.is_object())
        return a;

    // Messages from here are prefixed with the parsed name, e.g. "Invalid PReLU activation
    // config".
    const ConfigReader reader (config, "Invalid " + name + " activation config");
    switch (a.kind)
    {
        case kernels::Act::leakyRelu:
            a.slope = parameter (reader, "negative_slope", 0.01f);
            break;
        case kernels::Act::prelu:
            // A per-channel list takes precedence over a single negative_slope, and a null list
            // counts as absent. When the list is used, slope keeps its 0.01 default.
            if (const json* many = reader.find ("negative_slopes"))
            {
                if (! many->is_array() || many->empty())
                    fail (reader.describe ("negative_slopes") + " must be a non-empty array of numbers.");
                // Each entry must be a number, or the whole parse throws.
                for (const auto& value : *many)
                    a.slopes.push_back (static_cast<float> (toNumber (value, reader.describe ("negative_slopes"))));
            }
            else
                a.slope = parameter (reader, "negative_slope", 0.01f);
            break;
        case kernels::Act::leakyHardtanh:
            a.lo = parameter (reader, "min_val", -1.0f);
            a.hi = parameter (reader, "max_val", 1.0f);
            a.loSlope = parameter (reader, "min_slope", 0.01f);
            a.hiSlope = parameter (reader, "max_slope", 0.01f);
            break;
        default:
            break;
    }
    return a;
}

void Activation::checkRows (int rows, const std::string& context) const
{
    // Without per-channel slopes, any row count passes; with 3 slopes applied to 4 channels, this
    // fails.
    if (! slopes.empty() && static_cast<int> (slopes.size()) != rows)
        fail (context + ": PReLU has " + std::to_string (slopes.size()) + " negative_slopes but is applied to "
              + std::to_string (rows) + " channels.");
}

kernels::ActParams Activation::params() const
{
    // The slopes pointer is null rather than pointing into an empty vector when no per-channel
    // slopes were read.
    return kernels::ActParams { kind, slope, slopes.empty() ? nullptr : slopes.data(), lo, hi, loSlope, hiSlope };
}
} // namespace nam::detail
