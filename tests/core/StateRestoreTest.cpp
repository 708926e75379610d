#include "PlainParameters.h"
#include "StateBlobs.h"
#include "core/TuneProcessor.h"
#include "core/state/SavedState.h"

#include <gtest/gtest.h>

#include <random>

// State restore on bytes from outside: it always returns, keeps only the state's own structure, and
// save -> restore -> save gives the same bytes. The fixtures in tests/core/state-fixtures are inputs
// that once hung the processor, read past the end of the heap or were written back as junk.

namespace
{
juce::MemoryBlock wrapped (std::string_view xmlText)
{
    juce::MemoryBlock blob;
    juce::MemoryOutputStream out (blob, false);
    out.write ("VC2!", 4);
    out.writeInt ((int) xmlText.size());
    out.write (xmlText.data(), xmlText.size());
    out.writeByte (0);
    out.flush();
    return blob;
}

juce::MemoryBlock fixture (const char* name)
{
    juce::MemoryBlock data;
    EXPECT_TRUE (juce::File (MIRVANE_STATE_FIXTURE_DIR).getChildFile (name).loadFileAsData (data)) << name;
    return data;
}

std::string_view bytesOf (const juce::MemoryBlock& block)
{
    return {static_cast<const char*> (block.getData()), block.getSize()};
}

juce::MemoryBlock saved (TuneProcessor& p)
{
    juce::MemoryBlock blob;
    p.getStateInformation (blob);
    return blob;
}

/** The clean state of a text, as one line without the declaration; "-" when it is not a state. */
std::string cleaned (std::string_view xmlText)
{
    const TuneProcessor p;
    const auto xml =
        SavedState::readBlob (wrapped (xmlText).getData(), wrapped (xmlText).getSize(), p.parameterIds());
    if (xml == nullptr)
        return "-";
    return xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toStdString();
}

/** A processor that had amount set, then the bytes restored: returns whether its saved state changed. */
bool restoreChangesSomething (const juce::MemoryBlock& bytes)
{
    TuneProcessor p;
    setPlain (p, "amount", 21.0f);
    const auto before = saved (p);
    restore (p, bytes);
    return saved (p) != before;
}
} // namespace

TEST (StateRestore, RegressionInputsReturnAndChangeNothing)
{
    // Each is given as it is and, where it is bare text, also in the framework's wrapping.
    const char* files[] = {"hang-malformed-text.bin", "hang-malformed-text-92.bin",
                           "hang-second-declaration.bin", "invalid-utf8-attribute.bin",
                           "junk-root-and-children.bin"};
    for (const char* name : files)
    {
        const auto bytes = fixture (name);
        EXPECT_FALSE (restoreChangesSomething (bytes)) << name;
        if (!SavedState::unwrap (bytes.getData(), bytes.getSize()))
            EXPECT_FALSE (restoreChangesSomething (wrapped (bytesOf (bytes)))) << name << " wrapped";
    }
}

TEST (StateRestore, BytesThatAreNotAReadableStateAreRejected)
{
    const std::string good = R"(<PARAMS><PARAM id="amount" value="80"/></PARAMS>)";
    ASSERT_NE (cleaned (good), "-");
    const std::string deep = "<PARAMS>" + std::string (9 * 3, ' ') + "</PARAMS>";
    std::string nested = "<PARAMS>";
    for (int i = 0; i < 8; ++i)
        nested += "<a>";
    for (int i = 0; i < 8; ++i)
        nested += "</a>";
    nested += "</PARAMS>";
    std::string many = "<PARAMS>";
    for (int i = 0; i < 5000; ++i)
        many += "<x/>";
    many += "</PARAMS>";

    const std::string cases[] = {
        "",
        "<PARAMS",
        "<PARAMS>",
        "<PARAMS></PARAM>",
        "<FOO><PARAM id=\"amount\" value=\"80\"/></FOO>",                // not the state's root
        R"(<PARAMS><PARAM id="s8" id="amount" value="5"/></PARAMS>)",    // repeated attribute
        "<?xml version=\"1.0\"?><?xml version=\"1.0\"?>" + good,         // second declaration
        " <?xml version=\"1.0\"?>" + good,                               // declaration not first
        R"(<PARAMS><?xml version="1.0"?><PARAM id="amount"/></PARAMS>)", // declaration inside
        R"(<?xml version="1.0" encoding="ISO-8859-1"?><PARAMS/>)",       // another encoding
        R"(<?xml version="2.0"?><PARAMS/>)",                             // another version
        R"(<!DOCTYPE PARAMS [<!ENTITY a "b">]><PARAMS/>)",               // document type
        R"(<PARAMS><PARAM id="&a;"/></PARAMS>)",                         // undeclared entity
        R"(<PARAMS><PARAM id="amount" value="&#0;"/></PARAMS>)",         // NUL by reference
        R"(<PARAMS><PARAM id="amount" value="&#xD800;"/></PARAMS>)",     // surrogate by reference
        R"(<PARAMS><PARAM id="amount" value="&#1114112;"/></PARAMS>)",   // beyond U+10FFFF
        R"(<PARAMS><PARAM id="a<b"/></PARAMS>)",                         // '<' in a value
        R"(<PARAMS><![CDATA[x]]></PARAMS>)",                             // CDATA
        R"(<PARAMS><!-- a -- b --></PARAMS>)",                           // "--" in a comment
        good + "<PARAMS/>",                                              // two roots
        good + "junk",                                                   // text after the root
        std::string ("<PARAMS a=\"\xff\xff\xff\"/>"),                    // not UTF-8
        std::string ("<PARAMS a=\"\xc0\xaf\"/>"),                        // overlong
        std::string ("<PARAMS a=\"\xed\xa0\x80\"/>"),                    // encoded surrogate
        std::string ("<PARAMS a=\"\x01\"/>"),                            // control character
        std::string ("<PARAMS a=\"\xef\xbf\xbe\"/>"),                    // U+FFFE
        std::string ("<PARAMS>\0</PARAMS>", 18),                         // NUL
        nested,                                                          // deeper than 8
        many,                                                            // more than 4096 elements
        "<PARAMS a=\"" + std::string (5000, 'x') + "\"/>",               // value too long
        "<" + std::string (100, 'P') + "/>",                             // name too long
        R"(<PARAMS a="1"b="2"/>)",                                       // attributes not separated
    };
    for (const auto& text : cases)
        EXPECT_EQ (cleaned (text), "-") << text;
    EXPECT_NE (cleaned (deep), "-");

    // The wrapping itself: magic, a length inside the block, the NUL after the text.
    auto blob = wrapped (good);
    auto* bytes = static_cast<char*> (blob.getData());
    const auto ids = TuneProcessor().parameterIds();
    EXPECT_NE (SavedState::readBlob (bytes, blob.getSize(), ids), nullptr);
    EXPECT_EQ (SavedState::readBlob (bytes, blob.getSize() - 1, ids), nullptr); // NUL cut off
    bytes[blob.getSize() - 1] = 'x';
    EXPECT_EQ (SavedState::readBlob (bytes, blob.getSize(), ids), nullptr); // no NUL
    bytes[blob.getSize() - 1] = 0;
    bytes[4] = (char) 0xff; // a length beyond the block
    EXPECT_EQ (SavedState::readBlob (bytes, blob.getSize(), ids), nullptr);
    EXPECT_EQ (SavedState::readText (std::string (SavedState::maxXmlBytes + 1, ' '), ids), nullptr);
}

TEST (StateRestore, OnlyTheStatesOwnStructureIsKept)
{
    struct Case
    {
        std::string text, kept;
    };
    const Case cases[] = {
        // Unknown attributes, children and IDs go; the first of a repeated ID counts.
        {R"(<PARAMS x="1"><PARAM id="amount" value="5" y="2"/><PARAM id="amount" value="7"/>)"
         R"(<PARAM id="zzz" value="1"/><PARAM value="3"/><JUNK><PARAM id="mix" value="1"/></JUNK></PARAMS>)",
         R"(<PARAMS><PARAM id="amount" value="5"/></PARAMS>)"},
        // A value must be a finite decimal number; the child goes otherwise, a missing value too (the
        // parameter keeps its value).
        {R"(<PARAMS><PARAM id="amount" value="abc"/><PARAM id="mix" value=" 50 "/><PARAM id="speed"/>)"
         R"(<PARAM id="tuning" value="0x1b8"/><PARAM id="vibrato" value="-1.5e1"/></PARAMS>)",
         R"(<PARAMS><PARAM id="mix" value="50"/><PARAM id="vibrato" value="-1.5e1"/></PARAMS>)"},
        // References, comments, a declaration with single quotes, a byte-order mark, text between tags.
        {"\xef\xbb\xbf<?xml version='1.0' encoding='utf-8' standalone='yes'?><!-- saved -->"
         R"(<PARAMS>text &amp; more<PARAM id="&#x61;mount" value="&#52;2"/></PARAMS><!-- end -->)",
         R"(<PARAMS><PARAM id="amount" value="42"/></PARAMS>)"},
        // The graph flag only as "1".
        {R"(<PARAMS graph="1"/>)", R"(<PARAMS graph="1"/>)"},
        {R"(<PARAMS graph="yes"/>)", R"(<PARAMS/>)"},
        // Step offsets: one OFFSETS, STEP index 0..23 (the first counts), cents a finite number.
        {R"(<PARAMS><OFFSETS q="1"><STEP index="7" cents="-10.0" z="1"/><STEP index="7" cents="5"/>)"
         R"(<STEP index="24" cents="1"/><STEP index="07" cents="1"/><STEP index="-1" cents="1"/>)"
         R"(<STEP index="3" cents="nan"/><STEP index="4"/><STEP index="23" cents="1e3"/><FOO/></OFFSETS>)"
         R"(<OFFSETS><STEP index="1" cents="1"/></OFFSETS></PARAMS>)",
         R"(<PARAMS><OFFSETS><STEP index="7" cents="-10.0"/><STEP index="23" cents="1e3"/></OFFSETS></PARAMS>)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ (cleaned (c.text), c.kept) << c.text;
}

TEST (StateRestore, JunkIsNotWrittenBackAndOffsetsAndGraphAreKept)
{
    TuneProcessor p;
    restore (
        p, wrapped (R"(<PARAMS graph="1" x="2"><PARAM id="amount" value="5" foo="x"/><PARAM id="amount")"
                    R"( value="7"/><PARAM id="zzz" value="1"/><JUNK/><OFFSETS><STEP index="2" cents="3.5"/>)"
                    R"(</OFFSETS></PARAMS>)"));
    EXPECT_FLOAT_EQ (p.apvts.getRawParameterValue ("amount")->load(), 5.0f);

    const auto xml = juce::AudioProcessor::getXmlFromBinary (saved (p).getData(), (int) saved (p).getSize());
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "PARAMS");
    EXPECT_EQ (xml->getStringAttribute ("graph"), "1");
    EXPECT_EQ (xml->getNumAttributes(), 1);
    int params = 0;
    for (auto* child : xml->getChildIterator())
        if (child->hasTagName ("PARAM"))
        {
            ++params;
            EXPECT_EQ (child->getNumAttributes(), 2) << child->toString();
        }
        else
            EXPECT_TRUE (child->hasTagName ("OFFSETS")) << child->getTagName();
    EXPECT_EQ (params, 60);
    const auto* offsets = xml->getChildByName ("OFFSETS");
    ASSERT_NE (offsets, nullptr);
    ASSERT_EQ (offsets->getNumChildElements(), 1);
    EXPECT_EQ (offsets->getChildElement (0)->getStringAttribute ("index"), "2");
    EXPECT_EQ (offsets->getChildElement (0)->getStringAttribute ("cents"), "3.5");
    // The graph switch is read from the root; the offsets reach their consumer (not the parameter tree).
    EXPECT_TRUE (p.graphShown.load());
    EXPECT_EQ (p.stepOffsets.load()[2], 3.5f);
    EXPECT_FALSE (p.apvts.state.getChildWithName ("OFFSETS").isValid());
}

TEST (StateRestore, SaveRestoreSaveIsTheIdentity)
{
    std::mt19937 rng (13);
    std::vector<juce::MemoryBlock> blobs;

    // Random valid states, some with offsets and the graph flag written into them.
    for (int i = 0; i < 40; ++i)
    {
        TuneProcessor source;
        for (auto* param : source.getParameters())
            if (rng() % 2 == 0)
                param->setValueNotifyingHost (std::uniform_real_distribution<float> (0.0f, 1.0f) (rng));
        const auto blob = saved (source);
        std::string text (*SavedState::unwrap (blob.getData(), blob.getSize()));
        text = text.substr (text.find ("<PARAMS>"));
        if (i % 3 == 0)
            text.insert (text.size() - 9, "<OFFSETS><STEP index=\"" + std::to_string (rng() % 24) +
                                              "\" cents=\"" + std::to_string ((int) (rng() % 100) - 50) +
                                              ".5\"/></OFFSETS>");
        if (i % 4 == 0)
            text.replace (0, 8, "<PARAMS graph=\"1\">");
        blobs.push_back (wrapped (text));
    }
    // Junk: the fixtures, and a good blob with random bytes changed.
    for (const char* name : {"hang-malformed-text.bin", "hang-second-declaration.bin",
                             "invalid-utf8-attribute.bin", "junk-root-and-children.bin"})
        blobs.push_back (fixture (name));
    for (int i = 0; i < 200; ++i)
    {
        auto blob = blobs[(size_t) i % 40];
        auto* bytes = static_cast<uint8_t*> (blob.getData());
        for (int k = 0; k < 3; ++k)
            bytes[8 + rng() % (blob.getSize() - 9)] = (uint8_t) " <>/=\"aPRM1.e-x&;"[rng() % 17];
        blobs.push_back (blob);
    }

    int restored = 0;
    for (const auto& blob : blobs)
    {
        TuneProcessor first;
        restore (first, blob);
        const auto once = saved (first);
        TuneProcessor second;
        restore (second, once);
        EXPECT_EQ (saved (second), once);
        restore (first, once);
        EXPECT_EQ (saved (first), once);
        restored += SavedState::readBlob (blob.getData(), blob.getSize(), first.parameterIds()) != nullptr;
    }
    // The property was checked on blobs that restore, not only on rejected ones: the 40 valid states and a
    // share of the mutated ones (about 15-20 of 200, depending on where the random bytes fall).
    EXPECT_GT (restored, 50);
}
