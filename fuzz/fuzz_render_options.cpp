// The renderer's command line and the processor set-up it asks for. The input is the argument list,
// NUL-separated, checked and converted as main() checks and converts argv. A state file is not read here
// (fuzz_state_restore covers the restore), so no argument reaches the file system.
#include "ArgumentText.h"
#include "ProcessorSetup.h"
#include "RenderOptions.h"
#include "core/TuneProcessor.h"

#include <cstdint>

namespace
{
struct Fixture
{
    juce::ScopedJuceInitialiser_GUI juceInit;
    TuneProcessor processor;
    juce::MemoryBlock defaults;

    Fixture() { processor.getStateInformation (defaults); }
};

Fixture* fixture = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    fixture = new Fixture(); // lives until exit: JUCE's singletons must outlast every input
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    std::vector<std::string> argv; // argv strings end at their NUL
    const char* text = reinterpret_cast<const char*> (data);
    for (size_t start = 0; start <= size;)
    {
        size_t end = start;
        while (end < size && data[end] != 0)
            ++end;
        argv.emplace_back (text + start, end - start);
        start = end + 1;
    }

    juce::String error;
    const auto args = ArgumentText::decode (argv, error);
    if (!args)
        return 0; // refused before any juce::String exists, as main() refuses it

    const auto parsed = RenderCommandLine::parse (*args);
    if (parsed.action != ParsedCommandLine::Action::render)
        return 0;

    auto& f = *fixture;
    f.processor.setStateInformation (f.defaults.getData(), (int) f.defaults.getSize());
    auto options = parsed.options;
    options.statePath = {};
    ProcessorSetup::apply (f.processor, options);
    return 0;
}
