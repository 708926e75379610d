/*
 * Links the .scl reader to the processor. An import parses, then places, and only after both
 * succeed writes the step switches and offsets, so a refused file changes nothing. An export reads
 * the current switches and offsets back into .scl text. Files are read through BoundedFile with
 * the scale size limit, and every failure is returned as a Scala::Error.
 */
#include "core/tuning/TuningActions.h"

#include "core/MaqamNames.h"
#include "core/Maqamat.h"
#include "core/NoteNames.h"
#include "core/StepMasks.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/io/BoundedFile.h"
#include "core/text/Utf8Bytes.h"

namespace
{
void setParameter (TuneProcessor& p, const juce::String& id, float plain)
{
    // An unknown id is ignored. A parameter already at the value is left alone, so no gesture or
    // host notification is sent for a non-change; otherwise one begin and end gesture wraps the
    // single set.
    if (auto* parameter = p.apvts.getParameter (id))
    {
        const float normalised = parameter->convertTo0to1 (plain);
        if (parameter->getValue() == normalised)
            return;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (normalised);
        parameter->endChangeGesture();
    }
}
} // namespace

Scala::Error TuningActions::importText (TuneProcessor& p, std::string_view text)
{
    const auto parsed = Scala::parse (text);
    if (!parsed.ok)
        return parsed.error;
    const auto placed = Scala::place (parsed.scale);
    if (!placed.ok)
        return placed.error;

    // Steps that the placement left off get offset 0, so every earlier offset is replaced; the
    // switches are set before the offsets are stored.
    StepOffsets::Set offsets{};
    for (int k = 0; k < StepOffsets::numSteps; ++k)
    {
        offsets[(size_t) k] = placed.placement.offsetCents[k];
        setParameter (p, TuneParameters::degreeId (k), placed.placement.on[k] ? 1.0f : 0.0f);
    }
    p.stepOffsets.store (offsets);
    return {};
}

Scala::Error TuningActions::importFile (TuneProcessor& p, const juce::File& file)
{
    const auto read = BoundedFile::read (file, Scala::maxFileBytes);
    Scala::Error error;
    switch (read.status)
    {
        case BoundedFile::Result::Status::ok:
            return importText (p, read.bytes);
        case BoundedFile::Result::Status::tooLarge:
            error.code = Scala::Error::Code::tooLarge;
            // The refusal shows the file's stated size when it is known, and otherwise says it is
            // more than maxFileBytes.
            error.value = read.statedSize > 0 ? std::to_string (read.statedSize)
                                              : "more than " + std::to_string (Scala::maxFileBytes);
            return error;
        case BoundedFile::Result::Status::missing:
        case BoundedFile::Result::Status::unreadable:
            break;
    }
    // A missing file and an unreadable file get the same error, which names the path.
    error.code = Scala::Error::Code::unreadable;
    error.value = Utf8Bytes::shown (file.getFullPathName().toStdString());
    return error;
}

std::string TuningActions::describe (const TuneProcessor& p)
{
    const auto* stored = p.apvts.getRawParameterValue (TuneParameters::maqam);
    // A missing maqam parameter counts as 0; naming returns a negative result when the enabled
    // steps match no maqam, and that yields "Custom steps".
    const int named =
        MaqamNames::naming (stored != nullptr ? (int) stored->load() : 0, StepMasks::read (p.apvts).on);
    const std::string name =
        named >= 0 ? std::string ("Maqam ") + kMaqamat[(size_t) named].nameEn : "Custom steps";

    const auto* root = p.apvts.getRawParameterValue (TuneParameters::root);
    // The root value is clamped to 0..11 before it indexes kRootNames.
    const int rootIndex = root != nullptr ? juce::jlimit (0, 11, (int) root->load()) : 0;
    return name + " on " + kRootNames[rootIndex];
}

std::string TuningActions::exportText (const TuneProcessor& p)
{
    const auto masks = StepMasks::read (p.apvts);
    bool on[24];
    for (int k = 0; k < 24; ++k)
        on[k] = masks.isOn (k);
    const auto offsets = p.stepOffsets.load();
    return Scala::exportScale (on, offsets.data(), describe (p) + ", 24-step grid with cent offsets");
}

bool TuningActions::exportFile (const TuneProcessor& p, const juce::File& file)
{
    const auto text = exportText (p);
    return file.replaceWithData (text.data(), text.size());
}

void TuningActions::resetOffsets (TuneProcessor& p)
{
    p.stepOffsets.store ({});
}
