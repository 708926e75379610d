#include "PlainParameters.h"
#include "ScopedLocale.h"
#include "core/TuneParameters.h"
#include "core/TuneProcessor.h"
#include "core/tuning/ScalaScale.h"
#include "core/tuning/TuningActions.h"
#include "core/tuning/TuningLibrary.h"

#include <gtest/gtest.h>

// A plug-in shares its host's locale, and many hosts switch it to the user's: with a comma for the
// decimal point, a state, a scale file or a built-in tuning must still read and write as in the C
// locale. Every round trip here runs under each comma locale.

namespace
{
struct LocaleSnapshot
{
    bool on[24] = {};
    StepOffsets::Set offsets{};
    float amount = 0.0f, tuning = 0.0f;

    explicit LocaleSnapshot (const TuneProcessor& p)
    {
        for (int k = 0; k < 24; ++k)
            on[k] = p.apvts.getRawParameterValue (TuneParameters::degreeId (k))->load() > 0.5f;
        offsets = p.stepOffsets.load();
        amount = p.apvts.getRawParameterValue (TuneParameters::amount)->load();
        tuning = p.apvts.getRawParameterValue (TuneParameters::tuning)->load();
    }
};

/** A processor with fractional values everywhere a number is written. */
void makeFractional (TuneProcessor& p)
{
    setPlain (p, TuneParameters::amount, 37.5f);
    setPlain (p, TuneParameters::tuning, 441.5f);
    StepOffsets::Set offsets{};
    offsets[2] = -12.5f;
    offsets[7] = 0.1f;
    offsets[16] = 49.9f;
    p.stepOffsets.store (offsets);
}
} // namespace

class CommaLocale : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override
    {
        locale = std::make_unique<ScopedLocale> (GetParam());
        ASSERT_TRUE (locale->active) << GetParam() << " is not installed: scripts/setup.sh generates it";
        ASSERT_EQ (ScopedLocale::decimalPoint(), ",");
        name = ScopedLocale::current();
    }
    void TearDown() override
    {
        // Nothing the program did may have switched the locale.
        EXPECT_EQ (ScopedLocale::current(), name);
        locale.reset();
    }

    std::unique_ptr<ScopedLocale> locale;
    std::string name;
};

INSTANTIATE_TEST_SUITE_P (Locales, CommaLocale, ::testing::ValuesIn (kCommaLocales));

// A session saved and reloaded keeps its step offsets and fractional parameters.
TEST_P (CommaLocale, StateRoundTripKeepsOffsetsAndValues)
{
    TuneProcessor source;
    makeFractional (source);
    juce::MemoryBlock blob;
    source.getStateInformation (blob);
    const auto text =
        juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize())->toString();
    EXPECT_FALSE (text.contains ("\"-12,5\"")) << text;

    TuneProcessor restored;
    restored.setStateInformation (blob.getData(), (int) blob.getSize());
    const LocaleSnapshot a (source), b (restored);
    EXPECT_EQ (b.offsets, a.offsets);
    EXPECT_EQ (b.amount, 37.5f);
    EXPECT_EQ (b.tuning, 441.5f);
}

// A scale in cents reads, and an export reads back to the same steps and offsets with '.' in it.
TEST_P (CommaLocale, ScalaRoundTrip)
{
    const auto parsed = Scala::parse ("Rast\n 3\n 350.5\n 701.955\n 2/1\n");
    ASSERT_TRUE (parsed.ok) << parsed.error.message();
    EXPECT_EQ (parsed.scale.pitches[0].cents, 350.5);

    TuneProcessor source;
    makeFractional (source);
    for (int k : {0, 2, 7, 16})
        setPlain (source, TuneParameters::degreeId (k), 1.0f);
    const auto text = TuningActions::exportText (source);
    EXPECT_EQ (text.find (','), text.find (", 24-step")) << text; // the description's comma only
    TuneProcessor copy;
    const auto error = TuningActions::importText (copy, text);
    ASSERT_EQ (error.code, Scala::Error::Code::none) << error.message() << "\n" << text;
    const LocaleSnapshot a (source), b (copy);
    EXPECT_TRUE (std::equal (a.on, a.on + 24, b.on));
    for (int k : {0, 2, 7, 16})
        EXPECT_NEAR (b.offsets[(size_t) k], a.offsets[(size_t) k], 0.001) << k;

    // A refusal quotes numbers as the file has them.
    const auto refused = Scala::parse ("Rast\n 2\n 5/2\n 2/1\n");
    EXPECT_NE (refused.error.message().find ("1586.314 cents"), std::string::npos) << refused.error.message();
}

// The built-in tunings are generated as text and read again: both must import.
TEST_P (CommaLocale, LibraryPresetsImport)
{
    for (const auto& entry : TuningLibrary::presets())
    {
        // Pitch lines start with a space; comments and the description may hold commas.
        EXPECT_EQ (entry.text.find (",", entry.text.find ("\n ")), std::string::npos) << entry.idName;
        TuneProcessor p;
        const auto error = TuningActions::importText (p, entry.text);
        EXPECT_EQ (error.code, Scala::Error::Code::none) << entry.idName << ": " << error.message();
        const LocaleSnapshot s (p);
        EXPECT_EQ (std::count (s.on, s.on + 24, true), 24) << entry.idName;
    }
}

// What hosts show and read back as a parameter's text: a '.' in every locale, and the text reads back
// to the value.
TEST_P (CommaLocale, ParameterTextReadsBack)
{
    TuneProcessor p;
    const struct
    {
        const char* id;
        float plain;
        const char* text;
    } cases[] = {{"amount", 37.5f, "37.5"}, {"tuning", 441.5f, "441.5"}, {"formant", -7.25f, "-7.25"}};
    for (const auto& c : cases)
    {
        auto* parameter = p.apvts.getParameter (c.id);
        const float normalised = parameter->convertTo0to1 (c.plain);
        EXPECT_EQ (parameter->getText (normalised, 0), c.text) << c.id;
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (c.text)), c.plain, 1e-4) << c.id;
    }
}
