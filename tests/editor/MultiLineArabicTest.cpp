#include "EditorTestSupport.h"
#include "core/tuning/ScalaScale.h"
#include "editor/ArabicText.h"
#include "editor/EditorFont.h"
#include "editor/TuneLNF.h"
#include "editor/text/UiText.h"
#include "editor/tuning/TuningTexts.h"

#include <gtest/gtest.h>

// Text of several lines in Arabic: the lines are chosen on the logical text and each is reordered on its
// own, so a sentence reads from its first line to its last, and nothing breaks the lines again.

#if JUCE_MAJOR_VERSION < 8
namespace
{
/** The logical word ranges the shaped lines stand for, in order, or a message why they do not: each line
    must be exactly the shaped form of the next run of words. */
std::string readLines (const juce::String& logical, const juce::StringArray& lines)
{
    juce::StringArray words;
    words.addTokens (logical.replace ("\n", " "), " ", "");
    words.removeEmptyStrings();
    int next = 0;
    for (int i = 0; i < lines.size(); ++i)
    {
        int end = next;
        while (end < words.size() &&
               ArabicText::forDisplay (
                   juce::StringArray (words.begin() + next, end + 1 - next).joinIntoString (" ")) != lines[i])
            ++end;
        if (end == words.size())
            return "line " + std::to_string (i + 1) +
                   " is not the next run of words: " + lines[i].toStdString();
        next = end + 1;
    }
    return next == words.size() ? "" : "words left out";
}

juce::String arabic (const char* key)
{
    return UiText::get (key, false);
}
} // namespace

TEST (MultiLineArabic, LinesAreChosenBeforeTheyAreReordered)
{
    editortest::ScopedTestHome home;
    const auto font = UiText::tooltipFont();
    struct Case
    {
        juce::String text;
        float width;
        int minLines;
    };
    const Case cases[] = {
        {arabic ("tip.vibrato"), 150.0f, 2}, // the tooltip that read «… / الاهتزاز: / المصحّح»
        {arabic ("tip.root"), UiText::tooltipMaxWidth, 2},
        {arabic ("tip.bypassRow"), UiText::tooltipMaxWidth, 2},
        {arabic ("tuning.editHint"), UiText::tooltipMaxWidth, 2},
        {arabic ("message.noDevice"), 300.0f, 3},
        {arabic ("tip.amount") + "\n" + arabic ("tip.speed"), UiText::tooltipMaxWidth, 3}, // its own break
        {juce::String::fromUTF8 ("كلمة") + " " + juce::String::repeatedString ("ب", 60), 40.0f,
         2}, // too long
    };
    for (const auto& c : cases)
    {
        const auto lines = ArabicText::linesForDisplay (c.text, font, c.width);
        EXPECT_GE (lines.size(), c.minLines) << c.text;
        EXPECT_EQ (readLines (c.text, lines), "") << c.text;
        for (const auto& line : lines)
            if (line.containsChar (' '))
                EXPECT_LE (font.getStringWidthFloat (line), c.width) << line;
    }
    // An explicit break stays where it was: the second sentence starts the line after the first ends.
    const auto both = ArabicText::linesForDisplay (arabic ("tip.amount") + "\n" + arabic ("tip.speed"), font,
                                                   UiText::tooltipMaxWidth);
    const auto first = ArabicText::linesForDisplay (arabic ("tip.amount"), font, UiText::tooltipMaxWidth);
    ASSERT_GT (both.size(), first.size());
    EXPECT_EQ (both[first.size()],
               ArabicText::linesForDisplay (arabic ("tip.speed"), font, UiText::tooltipMaxWidth)[0]);
}

// The tooltip as drawn: each band of pixels is the line it should be, right-aligned, in order.
TEST (MultiLineArabic, TooltipImageReadsLineByLine)
{
    editortest::ScopedTestHome home;
    TuneLNF lnf;
    const auto logical = arabic ("tip.vibrato") + " " + arabic ("tip.tuning");
    const auto tip = ArabicText::wrappedForDisplay (logical, UiText::tooltipFont(), UiText::tooltipMaxWidth);
    juce::StringArray lines;
    lines.addLines (tip);
    ASSERT_GE (lines.size(), 2);
    ASSERT_EQ (readLines (logical, lines), "");

    const auto bounds = lnf.getTooltipBounds (tip, {0, 0}, {0, 0, 1000, 1000});
    juce::Image drawn (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true);
    {
        juce::Graphics g (drawn);
        lnf.drawTooltip (g, tip, bounds.getWidth(), bounds.getHeight());
    }
    editortest::savePng (drawn, editortest::artefactFolder().getChildFile ("tooltip_arabic.png"));

    const int lineHeight = (bounds.getHeight() - 8) / lines.size();
    for (int i = 0; i < lines.size(); ++i)
    {
        juce::Image expected (juce::Image::RGB, bounds.getWidth(), bounds.getHeight(), true);
        {
            juce::Graphics g (expected);
            lnf.drawTooltip (g, {}, bounds.getWidth(), bounds.getHeight()); // the background alone
            g.setColour (lnf.findColour (juce::TooltipWindow::textColourId));
            g.setFont (UiText::tooltipFont());
            g.drawText (lines[i],
                        juce::Rectangle<int> (8, 4 + i * lineHeight, bounds.getWidth() - 16, lineHeight),
                        juce::Justification::centredRight, false);
        }
        int differing = 0, inked = 0;
        for (int y = 4 + i * lineHeight; y < 4 + (i + 1) * lineHeight; ++y)
            for (int x = 8; x < bounds.getWidth() - 8; ++x)
            {
                differing += drawn.getPixelAt (x, y) != expected.getPixelAt (x, y) ? 1 : 0;
                inked += expected.getPixelAt (x, y) != expected.getPixelAt (2, 2) ? 1 : 0;
            }
        EXPECT_GT (inked, 50) << "line " << i + 1 << " has text";
        EXPECT_EQ (differing, 0) << "line " << i + 1 << " is " << lines[i];
    }
}

// The Scala error alert: the framework lays its text out again; our lines must come out as they went in.
TEST (MultiLineArabic, AlertKeepsItsLinesInOrder)
{
    editortest::ScopedTestHome home;
    UiLang::cache().store (0); // Arabic
    const Scala::Error error{Scala::Error::Code::collision, 12, "11/10", 9, "10/9"};
    const auto message = TuningTexts::errorMessage (error);
    juce::StringArray ours;
    ours.addLines (message);
    ASSERT_GE (ours.size(), 2) << message;
    EXPECT_EQ (readLines (TuningTexts::arabicErrorMessage (error), ours), "");

    // As juce::AlertWindow lays out a message with an icon on a 1280-px display.
    auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
    const auto font = lf.getAlertWindowMessageFont();
    const auto title = TuningTexts::get (TuningTexts::Id::loadFailedTitle);
    const int wid = juce::jmax (font.getStringWidth (message), font.getStringWidth (title));
    const int width =
        juce::jmin (300 + 2 * (int) std::sqrt (font.getHeight() * (float) wid), (int) (1280 * 0.7f));
    juce::AttributedString text;
    text.append (title, lf.getAlertWindowTitleFont());
    text.append ("\n\n" + message, font);
    juce::TextLayout layout;
    layout.createLayoutWithBalancedLineLengths (text, (float) width);

    const auto all = title + "\n\n" + message;
    juce::StringArray laidOut;
    for (int i = 0; i < layout.getNumLines(); ++i)
        laidOut.add (
            all.substring (layout.getLine (i).stringRange.getStart(), layout.getLine (i).stringRange.getEnd())
                .trimCharactersAtEnd ("\n"));
    laidOut.removeEmptyStrings();
    ours.insert (0, title);
    EXPECT_EQ (laidOut.joinIntoString ("|"), ours.joinIntoString ("|"));
    UiLang::cache().store (-1);
}
#endif
