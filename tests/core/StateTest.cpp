#include "PlainParameters.h"
#include "StateBlobs.h"
#include "core/TuneProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace
{
float plainValue (TuneProcessor& p, const juce::String& id)
{
    return p.apvts.getRawParameterValue (id)->load();
}

/** Every parameter holds a finite value inside its range. */
void expectAllSane (TuneProcessor& p)
{
    for (auto* base : p.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (base);
        const float v = plainValue (p, param->getParameterID());
        const auto& range = param->getNormalisableRange();
        EXPECT_TRUE (std::isfinite (v)) << param->getParameterID();
        EXPECT_GE (v, range.start) << param->getParameterID();
        EXPECT_LE (v, range.end) << param->getParameterID();
        EXPECT_TRUE (std::isfinite (param->getValue())) << param->getParameterID();
    }
}

std::map<juce::String, float> snapshot (TuneProcessor& p)
{
    std::map<juce::String, float> values;
    for (auto* base : p.getParameters())
    {
        auto id = dynamic_cast<juce::RangedAudioParameter*> (base)->getParameterID();
        values[id] = plainValue (p, id);
    }
    return values;
}
} // namespace

TEST (State, BlobIsBinaryXmlWithOneParamPerParameter)
{
    TuneProcessor p;
    juce::MemoryBlock blob;
    p.getStateInformation (blob);

    // The framework's wrapping: magic number, length, the XML text and a terminating zero.
    ASSERT_GT (blob.getSize(), 8u);
    const auto* bytes = static_cast<const uint8_t*> (blob.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (blob.getSize(), 8u + length + 1u);
    EXPECT_EQ (bytes[blob.getSize() - 1], 0);

    auto xml = juce::AudioProcessor::getXmlFromBinary (blob.getData(), (int) blob.getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getNumChildElements(), 60);
    std::set<juce::String> ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_TRUE (child->hasAttribute ("id"));
        EXPECT_TRUE (child->hasAttribute ("value"));
        ids.insert (child->getStringAttribute ("id"));
    }
    EXPECT_EQ (ids.size(), 60u);
    EXPECT_EQ (xml->getChildByAttribute ("id", "maqam")->getDoubleAttribute ("value"), 42.0);
    EXPECT_EQ (xml->getChildByAttribute ("id", "tuning")->getDoubleAttribute ("value"), 440.0);
}

TEST (State, RoundTripRestoresEveryValue)
{
    TuneProcessor source;
    std::mt19937 rng (11);
    for (auto* base : source.getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (base);
        param->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
    }
    // The stored-only parameters survive too.
    setPlain (source, "roothf", 1.0f);
    setPlain (source, "formant", -7.25f);

    juce::MemoryBlock blob;
    source.getStateInformation (blob);

    TuneProcessor restored;
    restore (restored, blob);
    EXPECT_EQ (snapshot (restored), snapshot (source));
    EXPECT_EQ (plainValue (restored, "roothf"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (restored, "formant"), -7.25f);
}

TEST (State, PartialBlobRestoresOnlyWhatItHolds)
{
    TuneProcessor p;
    setPlain (p, "amount", 37.5f);
    setPlain (p, "vibrato", 12.0f);
    restore (p, blobOf (R"(<PARAMS><PARAM id="tuning" value="432.0"/><PARAM id="s0" value="1"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "tuning"), 432.0f);
    EXPECT_EQ (plainValue (p, "s0"), 1.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "amount"), 37.5f);
    EXPECT_FLOAT_EQ (plainValue (p, "vibrato"), 12.0f);

    // A child without a value is unusable: the parameter keeps what it had.
    restore (p, blobOf (R"(<PARAMS><PARAM id="amount"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "amount"), 37.5f);
}

// Of entries naming the same parameter, the first usable one counts: one that holds no value, or one
// that is no finite float, claims nothing.
TEST (State, TheFirstUsableEntryCounts)
{
    struct Case
    {
        const char* params;
        float amount;
    };
    const Case cases[] = {
        {R"(<PARAM id="amount" value="10"/><PARAM id="amount" value="20"/>)", 10.0f},
        {R"(<PARAM id="amount"/><PARAM id="amount" value="20"/>)", 20.0f},
        {R"(<PARAM id="amount" value=""/><PARAM id="amount" value="20"/>)", 20.0f},
        {R"(<PARAM id="amount" value="abc"/><PARAM id="amount" value="20"/>)", 20.0f},
        {R"(<PARAM id="amount" value="1e400"/><PARAM id="amount" value="20"/>)", 20.0f},
        {R"(<PARAM id="amount" value="1e39"/><PARAM id="amount" value="20"/>)", 20.0f}, // beyond a float
        {R"(<PARAM id="amount" value="nan"/>)", 37.5f},
    };
    for (const auto& c : cases)
    {
        TuneProcessor p;
        setPlain (p, "amount", 37.5f);
        restore (p, blobOf (juce::String ("<PARAMS>") + c.params + "</PARAMS>"));
        EXPECT_FLOAT_EQ (plainValue (p, "amount"), c.amount) << c.params;
    }
}

// A host wrote NaN into a parameter, then a state naming other parameters was restored: the NaN is
// not written into the restored tree (its conversion to text is undefined), the parameter gets its
// default.
TEST (State, APartialRestoreAfterANaNGivesTheDefault)
{
    TuneProcessor p;
    p.apvts.getParameter ("amount")->setValueNotifyingHost (std::numeric_limits<float>::quiet_NaN());
    juce::MemoryBlock saved; // saving it is defined too (the sanitizer build checks)
    p.getStateInformation (saved);
    restore (p, blobOf (R"(<PARAMS><PARAM id="tuning" value="432"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "tuning"), 432.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "amount"), 100.0f);
    expectAllSane (p);
}

// Natural came after the other parameters: a state without it was saved before it existed, when the
// correction was Natural 0, and loads with 0 whatever the instance held.
TEST (State, StatesFromBeforeNaturalLoadWithNaturalZero)
{
    TuneProcessor p;
    setPlain (p, "natural", 40.0f);
    setPlain (p, "amount", 37.5f);
    restore (p, blobOf (R"(<PARAMS><PARAM id="tuning" value="432.0"/></PARAMS>)"));
    EXPECT_EQ (plainValue (p, "natural"), 0.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "amount"), 37.5f);

    restore (p, blobOf (R"(<PARAMS><PARAM id="natural" value="60.0"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "natural"), 60.0f);
}

TEST (State, AnythingButTheFrameworksWrappingChangesNothing)
{
    TuneProcessor p;
    setPlain (p, "amount", 21.0f);
    const auto before = snapshot (p);

    const juce::String xmlText = R"(<PARAMS><PARAM id="amount" value="80"/></PARAMS>)";
    const auto plainXml = xmlText.toStdString();
    p.setStateInformation (plainXml.data(), (int) plainXml.size()); // XML without the wrapping
    p.setStateInformation (nullptr, 0);
    const char tiny[] = {'V', 'C', '2', '!'};
    p.setStateInformation (tiny, (int) sizeof (tiny));

    // A valid wrapping around text that is not XML.
    juce::MemoryBlock notXml;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("X"), notXml);
    static_cast<char*> (notXml.getData())[8] = '#';
    restore (p, notXml);

    EXPECT_EQ (snapshot (p), before);
}

TEST (State, TruncatedAndRandomBlobsLeaveSaneParameters)
{
    TuneProcessor source;
    setPlain (source, "tuning", 450.0f);
    juce::MemoryBlock good;
    source.getStateInformation (good);

    TuneProcessor p;
    for (size_t cut = 0; cut < good.getSize(); cut += 7)
        p.setStateInformation (good.getData(), (int) cut);
    expectAllSane (p);

    std::mt19937 rng (5);
    for (int trial = 0; trial < 300; ++trial)
    {
        juce::MemoryBlock junk (good);
        // Random bytes, sometimes with the magic number kept so the parser is reached.
        const size_t first = trial % 2 == 0 ? 0 : 8;
        for (size_t i = first; i < junk.getSize(); ++i)
            if (rng() % 8 == 0)
                static_cast<uint8_t*> (junk.getData())[i] = (uint8_t) rng();
        p.setStateInformation (junk.getData(), (int) (rng() % (junk.getSize() + 1)));
    }
    expectAllSane (p);
}

TEST (State, HostileValuesNeverLeaveTheRange)
{
    const char* values[] = {"nan", "NaN", "inf", "-inf",  "1e300", "-1e300",
                            "-5",  "abc", "",    "1e-45", "99999"};
    const char* ids[] = {"amount", "speed", "tuning", "formant", "maqam", "root", "lowlat", "s3", "b7"};

    for (const char* id : ids)
        for (const char* value : values)
        {
            TuneProcessor p;
            setPlain (p, "amount", 42.0f);
            const auto xml = juce::String ("<PARAMS><PARAM id=\"") + id + "\" value=\"" + value +
                             "\"/><PARAM id=\"nosuch\" value=\"3\"/></PARAMS>";
            restore (p, blobOf (xml));
            SCOPED_TRACE (juce::String (id) + "=" + value);
            expectAllSane (p);
        }

    // A non-finite value is treated as absent: the parameter keeps what it had.
    TuneProcessor p;
    setPlain (p, "tuning", 450.0f);
    restore (p, blobOf (R"(<PARAMS><PARAM id="tuning" value="nan"/><PARAM id="mix" value="inf"/></PARAMS>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "tuning"), 450.0f);
    EXPECT_FLOAT_EQ (plainValue (p, "mix"), 100.0f);
}

TEST (State, OtherRootTagsChangeNothing)
{
    TuneProcessor p;
    restore (p, blobOf (R"(<SOMETHING><PARAM id="vibrato" value="55"/></SOMETHING>)"));
    EXPECT_FLOAT_EQ (plainValue (p, "vibrato"), 0.0f);
}
