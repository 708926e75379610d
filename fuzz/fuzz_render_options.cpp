// The renderer's command line and the processor set-up it asks for. The input is the argument list,
// NUL-separated, converted as main() converts argv. A state file is not read here (fuzz_state_restore
// covers the restore), so no argument reaches the file system.
#include "ProcessorSetup.h"
#include "RenderOptions.h"
#include "TuneProcessor.h"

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
    juce::StringArray args;
    const char* text = reinterpret_cast<const char*> (data);
    for (size_t start = 0; start <= size;)
    {
        size_t end = start;
        while (end < size && data[end] != 0)
            ++end;
        const std::string arg (text + start, end - start); // argv strings end at their NUL
        args.add (juce::String::fromUTF8 (arg.c_str(), (int) arg.size()));
        start = end + 1;
    }

    const auto parsed = RenderCommandLine::parse (args);
    if (parsed.action != ParsedCommandLine::Action::render)
        return 0;

    auto& f = *fixture;
    f.processor.setStateInformation (f.defaults.getData(), (int) f.defaults.getSize());
    auto options = parsed.options;
    options.statePath = {};
    ProcessorSetup::apply (f.processor, options);
    return 0;
}
