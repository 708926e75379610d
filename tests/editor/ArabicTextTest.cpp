#include "editor/ArabicText.h"
#include "EditorTestSupport.h"
#include "core/Maqamat.h"
#include "editor/EditorFont.h"

#include <gtest/gtest.h>

namespace
{
juce::String utf8 (const char* text)
{
    return juce::String::fromUTF8 (text);
}

std::vector<juce::juce_wchar> codepoints (const juce::String& s)
{
    std::vector<juce::juce_wchar> out;
    for (auto p = s.getCharPointer(); !p.isEmpty();)
        out.push_back (p.getAndAdvance());
    return out;
}

std::string hex (const juce::String& s)
{
    std::string out;
    for (auto c : codepoints (s))
        out += juce::String::toHexString ((int) c).toStdString() + " ";
    return out;
}
} // namespace

#if JUCE_MAJOR_VERSION < 8
// Each name's expected drawing form: joined presentation forms, first letter at the right end of the
// string (visual order, left to right), brackets mirrored.
TEST (ArabicText, NamesComeOutJoinedInVisualOrder)
{
    struct Case
    {
        const char* logical;
        std::vector<juce::juce_wchar> visual;
    };
    const Case cases[] = {
        // Letters after one that never joins forward (alef, ra, zay, waw) start a new joined run.
        {"راست سوزناك",
         {0xfed9, 0xfe8e, 0xfee7, 0xfeaf, 0xfeee, 0xfeb3, 0x20, 0xfe96, 0xfeb3, 0xfe8d, 0xfead}},
        // محيّر: the shadda stays after its letter, so it is drawn over it.
        {"بياتي محيّر", {0xfeae, 0xfef4, 0x651, 0xfea4, 0xfee3, 0x20, 0xfef2, 0xfe97, 0xfe8e, 0xfef4, 0xfe91}},
        // The closing bracket of the logical text is drawn at the left, as an opening one.
        {"حجاز يمني (قفلة راست)",
         {0x28, 0xfe96, 0xfeb3, 0xfe8d, 0xfead, 0x20, 0xfe94, 0xfee0, 0xfed4, 0xfed7, 0x29,
          0x20, 0xfef2, 0xfee8, 0xfee4, 0xfef3, 0x20, 0xfeaf, 0xfe8e, 0xfea0, 0xfea3}},
        // The language button.
        {"عربي", {0xfef2, 0xfe91, 0xfeae, 0xfecb}},
    };

    for (const auto& c : cases)
    {
        const auto shaped = ArabicText::forDisplay (utf8 (c.logical));
        EXPECT_EQ (codepoints (shaped), c.visual) << c.logical << " gave " << hex (shaped);
    }
}

TEST (ArabicText, LamAlefBecomesOneLigatureWithoutFiller)
{
    // راحة الأرواح: lam + alef-with-hamza becomes one (isolated) ligature; the filler it leaves is dropped.
    const auto shaped = ArabicText::forDisplay (utf8 ("راحة الأرواح"));
    const auto cps = codepoints (shaped);
    EXPECT_EQ (std::count (cps.begin(), cps.end(), (juce::juce_wchar) 0xfeff), 0) << hex (shaped);
    EXPECT_NE (std::find (cps.begin(), cps.end(), (juce::juce_wchar) 0xfef7), cps.end()) << hex (shaped);
    EXPECT_EQ (cps.size(), 11u) << hex (shaped);
}
#endif

TEST (ArabicText, LatinTextIsLeftAlone)
{
    for (const char* text : {"Hijaz Yemeni (Rast ending)", "Bayati + Husseini", "English", ""})
        EXPECT_EQ (ArabicText::forDisplay (text), juce::String (text));
}

TEST (ArabicText, EveryShapedMaqamNameHasGlyphsInThePinnedFont)
{
    // Missing glyphs would draw as boxes: compare each character's outline with a certainly missing one.
    editortest::ScopedTestHome home;
    ASSERT_TRUE (juce::File (editortest::kFontFolder).getChildFile ("DejaVuSans.ttf").existsAsFile())
        << "the image tests need DejaVu Sans (Debian package fonts-dejavu-core)";

    for (bool bold : {false, true})
    {
        const auto font = editorFont (15.0f, bold);
        auto typeface = font.getTypefacePtr();
        ASSERT_NE (typeface, nullptr);

        juce::Path missing;
        typeface->getOutlineForGlyph (0x10fffd, missing);

        for (const auto& entry : kMaqamat)
            for (const char* text : {entry.nameAr, entry.familyAr, "عربي"})
                for (auto c : codepoints (ArabicText::forDisplay (utf8 (text))))
                {
                    if (c == ' ' || c == 0x651)
                        continue;
                    juce::Path glyph;
                    typeface->getOutlineForGlyph ((int) c, glyph);
                    EXPECT_FALSE (glyph.isEmpty())
                        << "no outline for U+" << juce::String::toHexString ((int) c);
                    EXPECT_FALSE (glyph.getBounds() == missing.getBounds() && !missing.isEmpty())
                        << "U+" << juce::String::toHexString ((int) c) << " draws as a box in " << text;
                }
    }
}
