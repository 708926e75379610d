/*
 * Sets up a TuneProcessor's parameters from command-line options. Every write goes through
 * setPlain, which converts a value in the parameter's own units to the 0..1 form and calls
 * setValueNotifyingHost, the same path host automation takes. apply runs its stages in a fixed
 * order: state file, maqam step pattern, Scala file, step offsets, the named options, and finally
 * each --set through setParameter. A later stage therefore overrides an earlier one that touches
 * the same parameter. readSteps reads the resulting step and bypass toggles back through
 * StepMasks.
 */
#include "ProcessorSetup.h"
#include "core/tuning/TuningActions.h"

#include "MaqamLookup.h"
#include "core/Maqamat.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/state/StateFile.h"
#include "core/text/NumberText.h"

namespace
{
// The plain value is mapped through the parameter's own range before it is set, so callers can
// pass choice indices, Hz or switch values as they are.
void setPlain (juce::RangedAudioParameter& parameter, float plainValue)
{
    parameter.setValueNotifyingHost (parameter.convertTo0to1 (plainValue));
}

// Returns a reference so it can be passed straight into setPlain; callers pass only IDs from
// TuneParameters.
juce::RangedAudioParameter& parameterOf (TuneProcessor& processor, const juce::String& id)
{
    auto* p = processor.apvts.getParameter (id);
    jassert (p != nullptr); // only called with IDs of the fixed layout
    return *p;
}
} // namespace

juce::Result ProcessorSetup::loadStateFile (TuneProcessor& processor, const juce::File& file)
{
    // StateFile::read checks the file against the processor's parameter IDs and reports one
    // status; only ok carries a state, so every other case returns before it is used.
    const auto read = StateFile::read (file, processor.parameterIds());
    switch (read.status)
    {
        case StateFile::Result::Status::ok:
            break;
        case StateFile::Result::Status::missing:
            return juce::Result::fail ("state file " + file.getFullPathName() + " does not exist");
        case StateFile::Result::Status::tooLarge:
            return juce::Result::fail ("state file " + file.getFullPathName() +
                                       " is too large to be a saved state");
        case StateFile::Result::Status::unreadable:
            return juce::Result::fail ("cannot read state file " + file.getFullPathName());
        case StateFile::Result::Status::notAState:
            return juce::Result::fail ("state file " + file.getFullPathName() +
                                       " is not a saved Mirvane state");
    }
    // The parsed XML is packed back into the binary blob form, so the processor restores it
    // through setStateInformation, the same entry point a host uses.
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary (*read.state, blob);
    processor.setStateInformation (blob.getData(), (int) blob.getSize());
    return juce::Result::ok();
}

void ProcessorSetup::selectMaqam (TuneProcessor& processor, int maqamIndex)
{
    // The choice index is stored first, then each of the kNumSteps degree toggles is set to 1 or 0
    // from the entry's step pattern; bypass toggles and the root are left alone.
    setPlain (parameterOf (processor, TuneParameters::maqam), (float) maqamIndex);
    const auto pattern = stepPattern (kMaqamat[(size_t) maqamIndex]);
    for (int k = 0; k < kNumSteps; ++k)
        setPlain (parameterOf (processor, TuneParameters::degreeId (k)), pattern[(size_t) k] ? 1.0f : 0.0f);
}

juce::Result ProcessorSetup::setParameter (TuneProcessor& processor, const juce::String& id,
                                           const juce::String& valueText)
{
    // The ID comes from user text, so an unknown one fails with the list of accepted IDs.
    auto* parameter = processor.apvts.getParameter (id);
    if (parameter == nullptr)
        return juce::Result::fail ("--set: unknown parameter ID \"" + id +
                                   "\" (IDs: maqam, root, amount, speed, mix, tuning, roothf, lowlat, "
                                   "vibrato, formant, natural, miditargets, s0..s23, b0..b23)");

    const auto text = valueText.trim();
    // Every rejection uses one message form and quotes the argument as typed, before trimming.
    auto bad = [&] (const juce::String& expected)
    { return juce::Result::fail ("--set " + id + "=" + valueText + ": " + expected); };

    // Switches are tested first; any text other than the six accepted spellings leaves the value
    // unchanged and fails. The words are matched case-insensitively.
    if (dynamic_cast<juce::AudioParameterBool*> (parameter) != nullptr)
    {
        if (text == "1" || text.equalsIgnoreCase ("on") || text.equalsIgnoreCase ("true"))
            setPlain (*parameter, 1.0f);
        else if (text == "0" || text.equalsIgnoreCase ("off") || text.equalsIgnoreCase ("false"))
            setPlain (*parameter, 0.0f);
        else
            return bad ("a switch takes 0/1, on/off or true/false");
        return juce::Result::ok();
    }

    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
    {
        // Tried in order, first match wins: a maqam or root by name, then a short all-digit
        // position, then the exact item text. For example, root=3 is first looked up as a root
        // name and, if that gives nothing, taken as position 3.
        std::optional<int> index;
        if (id == TuneParameters::maqam)
            index = MaqamLookup::find (text);
        else if (id == TuneParameters::root)
            index = RenderCommandLine::parseRootName (text);
        // Digits only and at most three of them, so the value is at most 999; a failed conversion
        // becomes -1, which the range check below rejects.
        if (!index && text.containsOnly ("0123456789") && text.isNotEmpty() && text.length() < 4)
            index = (int) NumberText::toInteger (text.toStdString()).value_or (-1);
        if (!index)
            if (const int i = choice->choices.indexOf (text); i >= 0)
                index = i;
        // Any index outside 0..size-1 fails, naming the valid span; with 12 choices the message
        // reads "0 to 11".
        if (!index || *index < 0 || *index >= choice->choices.size())
            return bad ("not one of its " + juce::String (choice->choices.size()) + " choices (0 to " +
                        juce::String (choice->choices.size() - 1) + ")");
        // Picking a maqam by ID alone stores the choice; only --maqam switches its steps, as in a host.
        setPlain (*parameter, (float) *index);
        return juce::Result::ok();
    }

    // Every other parameter is continuous: the number must lie within the range's start and end,
    // inclusive, before it is set.
    const auto range = parameter->getNormalisableRange();
    const auto v = RenderCommandLine::parseNumber (text);
    if (!v)
        return bad ("needs a number");
    if (*v < range.start || *v > range.end)
        return bad ("out of range (" + juce::String (NumberText::shortest (range.start)) + " to " +
                    juce::String (NumberText::shortest (range.end)) + ")");
    setPlain (*parameter, (float) *v);
    return juce::Result::ok();
}

juce::Result ProcessorSetup::apply (TuneProcessor& processor, const RenderOptions& options)
{
    using namespace TuneParameters;

    // A relative path resolves against the working directory; a failed load returns before any
    // other option is applied.
    if (options.statePath.isNotEmpty())
        if (auto r = loadStateFile (
                processor, juce::File::getCurrentWorkingDirectory().getChildFile (options.statePath));
            r.failed())
            return r;

    // The maqam rewrites every step toggle, so it runs after the state file and before the options
    // that follow it.
    if (options.maqamIndex)
        selectMaqam (processor, *options.maqamIndex);
    if (options.sclPath.isNotEmpty())
    {
        const auto file = juce::File::getCurrentWorkingDirectory().getChildFile (options.sclPath);
        const auto error = TuningActions::importFile (processor, file);
        // Any Scala error code other than none stops setup with the importer's message, decoded
        // from UTF-8.
        if (error.code != Scala::Error::Code::none)
            return juce::Result::fail ("--scl " + file.getFullPathName() + ": " +
                                       juce::String::fromUTF8 (error.message().c_str()));
    }
    // Offsets go straight into the processor's step offsets, not through parameters.
    for (const auto& offset : options.offsets)
        processor.stepOffsets.storeOne (offset.step, offset.cents);
    if (options.rootIndex)
        setPlain (parameterOf (processor, root), (float) *options.rootIndex);
    if (options.tuningHz)
        setPlain (parameterOf (processor, tuning), *options.tuningHz);
    if (options.amount)
        setPlain (parameterOf (processor, amount), *options.amount);
    if (options.speed)
        setPlain (parameterOf (processor, speed), *options.speed);
    if (options.vibrato)
        setPlain (parameterOf (processor, vibrato), *options.vibrato);
    if (options.natural)
        setPlain (parameterOf (processor, natural), *options.natural);
    if (options.mix)
        setPlain (parameterOf (processor, mix), *options.mix);
    // These two switches are only ever turned on here; when not asked for, the value from the
    // state file or the default stays.
    if (options.lowLatency)
        setPlain (parameterOf (processor, lowLatency), 1.0f);
    if (options.midiTargetsPath.isNotEmpty())
        setPlain (parameterOf (processor, midiTargets), 1.0f);

    // Each --set runs last, in the order given, so it overrides earlier options; the first failure
    // returns at once, leaving the settings before it applied.
    for (const auto& s : options.settings)
        if (auto r = setParameter (processor, s.id, s.value); r.failed())
            return r;
    return juce::Result::ok();
}

void ProcessorSetup::readSteps (TuneProcessor& processor, bool steps[24], bool bypass[24])
{
    // The masks are read once from the parameter tree, then the first kNumSteps entries are copied
    // into both arrays.
    const auto masks = StepMasks::read (processor.apvts);
    for (int k = 0; k < kNumSteps; ++k)
    {
        steps[k] = masks.isOn (k);
        bypass[k] = masks.isBypassed (k);
    }
}
