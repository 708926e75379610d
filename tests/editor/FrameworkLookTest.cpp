#include "editor/framework/FrameworkLook.h"
#include "EditorTestSupport.h"
#include "editor/ArabicText.h"
#include "editor/text/UiText.h"
#include "editor/text/WrapperTexts.h"

#include <gtest/gtest.h>

// The framework's own pieces inside the Arabic app: the texts it routes through its translation, the
// units it does not, menus read from the right and an alert's icon drawn whole.

namespace
{
struct FrameworkLookTest : ::testing::Test
{
    FrameworkLookTest() { useArabic (true); }
    ~FrameworkLookTest() override
    {
        UiLang::cache().store (-1);
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    static void useArabic (bool arabic)
    {
        UiLang::cache().store (arabic ? 0 : 1);
        WrapperTexts::install();
    }

    static juce::String arabic (const char* text)
    {
        return ArabicText::forDisplay (juce::String::fromUTF8 (text));
    }

    /** Every button's and label's text in a component tree. */
    static void collect (juce::Component& c, juce::StringArray& texts)
    {
        if (auto* b = dynamic_cast<juce::Button*> (&c))
            texts.add (b->getButtonText());
        if (auto* l = dynamic_cast<juce::Label*> (&c))
            texts.add (l->getText());
        for (auto* child : c.getChildren())
            collect (*child, texts);
    }

    /** Columns of the image holding a pixel near this colour (or, with a background, any pixel that is
        not near it), as [first, last]; {-1, -1} for none. */
    static juce::Range<int> columnsOf (const juce::Image& image, juce::Colour colour, int tolerance)
    {
        const bool isBackground = colour == juce::Colours::black;
        int first = -1, last = -1;
        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if ((editortest::channelDistance (image.getPixelAt (x, y), colour) <= tolerance) !=
                    isBackground)
                {
                    first = first < 0 ? x : first;
                    last = x;
                    break;
                }
        return {first, last};
    }

    editortest::ScopedTestHome home;
    FrameworkLook look;
};
} // namespace

TEST_F (FrameworkLookTest, FileChooserAndAlertTextsAreArabic)
{
    // Texts the framework passes through its translation, as its own dialogs ask for them.
    const std::pair<const char*, const char*> routed[] = {
        {"OK", "موافق"}, {"Cancel", "إلغاء"},      {"Open", "فتح"},
        {"Save", "حفظ"}, {"file:", "الملف:"},      {"New Folder", "مجلد جديد"},
        {"Yes", "نعم"},  {"Overwrite", "استبدال"}, {"MIDI Output:", "مخرج MIDI:"}};
    for (const auto& [english, expected] : routed)
        EXPECT_EQ (TRANS (english), arabic (expected)) << english;

    // The file chooser as the framework builds it in the app, and its texts on screen.
    juce::FileBrowserComponent browser (
        juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
        juce::File::getSpecialLocation (juce::File::tempDirectory), nullptr, nullptr);
    juce::FileChooserDialogBox box ("", "", browser, true, juce::Colours::black);
    juce::StringArray texts;
    collect (box, texts);
    for (const char* expected : {"إلغاء", "مجلد جديد", "فتح", "الملف:"})
        EXPECT_TRUE (texts.contains (arabic (expected)))
            << expected << " not in: " << texts.joinIntoString (" | ");
    for (const char* english : {"Cancel", "New Folder", "Open", "file:"})
        EXPECT_FALSE (texts.contains (english)) << english;

    useArabic (false);
    EXPECT_EQ (TRANS ("Cancel"), "Cancel");
}

TEST_F (FrameworkLookTest, UnitsTheFrameworkNeverTranslatesAreWrittenInArabic)
{
    struct Case
    {
        const char* framework;
        const char* arabicLogical; ///< "" = unchanged
    };
    const Case cases[] = {
        {"512 samples (11.6 ms)", "512 عينة (11.6 ms)"},
        {"64 samples", "64 عينة"},
        {"12 bytes", "12 بايت"},
        {"3.4 KB", "3.4 كيلوبايت"},
        {"1.25 MB", "1.25 ميغابايت"},
        {"Mirvane.settings", ""},
        {"many samples", ""},
        {"12 bytesize", ""},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        const juce::String framework (c.framework);
        const auto expected = juce::String (c.arabicLogical).isEmpty() ? framework : arabic (c.arabicLogical);
        EXPECT_EQ (FrameworkLook::shownUnits (framework), expected) << c.framework;
    }
    useArabic (false);
    EXPECT_EQ (FrameworkLook::shownUnits ("512 samples (11.6 ms)"), "512 samples (11.6 ms)");
}

TEST_F (FrameworkLookTest, ArabicMenuItemsReadFromTheRight)
{
    look.setColour (juce::PopupMenu::backgroundColourId, juce::Colours::black);
    look.setColour (juce::PopupMenu::textColourId, juce::Colours::white);
    auto draw = [&] (const juce::String& text, bool ticked, bool subMenu)
    {
        juce::Image image (juce::Image::RGB, 240, 24, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        look.drawPopupMenuItem (g, image.getBounds(), false, true, false, ticked, subMenu, text, {}, nullptr,
                                nullptr);
        return image;
    };
    const auto name = arabic ("بياتي"), family = arabic ("حجاز");
    for (const bool subMenu : {false, true})
    {
        const auto rtl =
            columnsOf (draw (subMenu ? family : name, !subMenu, subMenu), juce::Colours::white, 80);
        ASSERT_GE (rtl.getStart(), 0);
        EXPECT_GT (rtl.getStart(), 150) << "the text ends at the right, nothing at the left";
        EXPECT_GT (rtl.getEnd(), 220) << "the tick or the arrow at the right edge";
    }
    // Left-to-right text (a device's name) is drawn as the stock look draws it.
    const auto ltr = columnsOf (draw ("hw:0,0", false, false), juce::Colours::white, 80);
    EXPECT_LT (ltr.getStart(), 40);
}

TEST_F (FrameworkLookTest, TheAlertIconIsWholeInsideTheAlertAtTheSideItStartsFrom)
{
    // An alert as wide as the Scala error's (a juce::AlertWindow cannot be made without a display: its
    // icon is drawn here as drawAlertBox draws it). The stock look hangs the icon over the corner.
    const juce::Rectangle<int> alertBounds (0, 0, 420, 190);
    for (const bool rightToLeft : {true, false})
        for (const auto type :
             {juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::QuestionIcon})
        {
            juce::Image image (juce::Image::RGB, alertBounds.getWidth(), alertBounds.getHeight(), true);
            juce::Graphics g (image);
            g.fillAll (juce::Colours::black);
            FrameworkLook::drawAlertIcon (
                g, FrameworkLook::alertIconArea (alertBounds, rightToLeft).toFloat(), type);
            const auto columns = columnsOf (image, juce::Colours::black, 12);
            int top = image.getHeight(), bottom = -1;
            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                    if (editortest::channelDistance (image.getPixelAt (x, y), juce::Colours::black) > 12)
                    {
                        top = juce::jmin (top, y);
                        bottom = juce::jmax (bottom, y);
                    }
            const auto what = juce::String (rightToLeft ? "right to left, " : "left to right, ") +
                              (type == juce::MessageBoxIconType::WarningIcon ? "warning" : "question");
            ASSERT_GE (columns.getStart(), 0) << what;
            EXPECT_GE (columns.getStart(), 8) << what << ": clear of the left edge";
            EXPECT_LE (columns.getEnd(), image.getWidth() - 9) << what << ": clear of the right edge";
            EXPECT_GE (top, 8) << what;
            EXPECT_GE (bottom - top, 45) << what << ": drawn at its size";
            if (rightToLeft)
                EXPECT_GT (columns.getStart(), image.getWidth() - 80)
                    << what << ": in the column at the right";
            else
                EXPECT_LT (columns.getEnd(), 80) << what << ": in the column at the left";
        }
}
