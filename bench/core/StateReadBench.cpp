#include "core/state/SavedState.h"

#include <benchmark/benchmark.h>

// What reading a state costs before the processor sees it: a state as saved today, and inputs of the
// largest size restore accepts (1 MB) that it must read to the end before it can reject them.
// Reports the bytes read per second; a restore is far from any audio thread, so this is a bound on
// how long a hostile preset can hold a host's loading thread.

namespace
{
juce::StringArray parameterIds()
{
    juce::StringArray ids{"maqam",  "root",   "amount", "speed",   "mix",
                          "tuning", "roothf", "lowlat", "vibrato", "formant"};
    for (int k = 0; k < 24; ++k)
        ids.addArray ({"s" + juce::String (k), "b" + juce::String (k)});
    return ids;
}

std::string savedState()
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <PARAMS>";
    for (const auto& id : parameterIds())
        text += "<PARAM id=\"" + id.toStdString() + "\" value=\"0.4000000059604645\"/>";
    return text + "</PARAMS>";
}

std::string largestAccepted (const std::string& filler)
{
    std::string text = "<PARAMS>";
    while (text.size() + filler.size() + 9 < SavedState::maxXmlBytes)
        text += filler;
    return text + "</PARAMS>";
}

void read (benchmark::State& state, const std::string& text)
{
    const auto ids = parameterIds();
    for (auto _ : state)
        benchmark::DoNotOptimize (SavedState::readText (text, ids));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
/** The peer: JUCE's own parser on the same (well-formed) text, as restore used it before. */
void juceParser (benchmark::State& state, const std::string& text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::parseXML (juce::String::fromUTF8 (text.data(), (int) text.size())));
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) text.size());
}
} // namespace

BENCHMARK_CAPTURE (read, saved_state, savedState());
BENCHMARK_CAPTURE (juceParser, saved_state, savedState());
BENCHMARK_CAPTURE (read, one_mb_long_values,
                   largestAccepted ("<JUNK a=\"" + std::string (4000, 'x') + "&#x41;\"/>"));
BENCHMARK_CAPTURE (read, one_mb_comments_and_text, largestAccepted ("<!-- x -->text&lt;"));
// Past 4096 elements the reader gives up: this one stops after about 130 KB.
BENCHMARK_CAPTURE (read, one_mb_repeated_param, largestAccepted ("<PARAM id=\"amount\" value=\"5\"/>"));
