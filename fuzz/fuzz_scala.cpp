// The Scala tuning-file reader and the step placement. Properties: bounded work and no crash for any
// bytes; a refusal's message is printable UTF-8 (what it quotes from the file is escaped); a scale that
// places is exported and read back to the same steps and offsets (to 0.001 cent), unless two of its steps
// sound at the same pitch class (step 23 at +50 c is the root's octave), which a .scl file can hold only
// once.
#include "core/text/Utf8Bytes.h"
#include "core/tuning/ScalaScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
/** Well-formed UTF-8 without control characters: safe on a terminal. */
bool printable (const std::string& message)
{
    return Utf8Bytes::shown (message) == message;
}

bool twoStepsShareAPitch (const Scala::Placement& p)
{
    for (int a = 0; a < 24; ++a)
        for (int b = a + 1; b < 24; ++b)
        {
            if (!p.on[a] || !p.on[b])
                continue;
            const double apart =
                std::fmod (std::abs ((50.0 * a + p.offsetCents[a]) - (50.0 * b + p.offsetCents[b])), 1200.0);
            if (std::min (apart, 1200.0 - apart) < 0.05)
                return true;
        }
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const auto parsed = Scala::parse (std::string_view (reinterpret_cast<const char*> (data), size));
    if (!parsed.ok)
    {
        if (!printable (parsed.error.message()))
            std::abort();
        return 0;
    }
    const auto placed = Scala::place (parsed.scale);
    if (!placed.ok && !printable (placed.error.message()))
        std::abort();
    if (!placed.ok || twoStepsShareAPitch (placed.placement))
        return 0;

    const auto& p = placed.placement;
    const auto text = Scala::exportScale (p.on, p.offsetCents, "fuzz");
    const auto again = Scala::parse (text);
    if (!again.ok)
        std::abort(); // what we write must read back
    const auto back = Scala::place (again.scale);
    if (!back.ok)
        std::abort();
    for (int k = 0; k < 24; ++k)
        if (back.placement.on[k] != p.on[k] ||
            (p.on[k] && std::abs (back.placement.offsetCents[k] - p.offsetCents[k]) > 0.001f))
            std::abort();
    return 0;
}
