#pragma once

#include "editor/TuneEditor.h"
#include "editor/TunePlugin.h"
#include "editor/UiLang.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace editortest
{
/** Where the pinned fonts live; image tests need them so that renders do not depend on the machine. */
inline const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu";

/** Gives this process a throw-away home (so the language file is never the real user's) and pinned
    fonts. Fonts are scanned once per process, so the font path must be set before the first text. */
class ScopedTestHome
{
public:
    ScopedTestHome()
    {
        setenv ("JUCE_FONT_PATH", kFontFolder, 0);
        for (auto* name : {"HOME", "XDG_CONFIG_HOME"})
            if (const char* value = getenv (name))
                saved.emplace_back (name, value);
        // ctest runs tests in parallel processes: a unique name, not merely a free one.
        home = juce::File::getSpecialLocation (juce::File::tempDirectory)
                   .getChildFile ("mirvane-editor-home-" + juce::Uuid().toString());
        home.createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", home.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
        UiLang::cache().store (-1);
    }

    ~ScopedTestHome()
    {
        UiLang::cache().store (-1);
        home.deleteRecursively();
        unsetenv ("HOME");
        unsetenv ("XDG_CONFIG_HOME");
        for (auto& [name, value] : saved)
            setenv (name.c_str(), value.c_str(), 1);
    }

    juce::File home;

private:
    std::vector<std::pair<std::string, std::string>> saved;
};

/** A processor, and an editor opened on it the way a host does. */
class EditorFixture : public ::testing::Test
{
protected:
    void TearDown() override { closeEditor(); }

    TuneEditor& openEditor()
    {
        closeEditor();
        editor.reset (dynamic_cast<TuneEditor*> (processor.createEditorIfNeeded()));
        if (editor == nullptr)
            throw std::runtime_error ("createEditor did not return a TuneEditor");
        return *editor;
    }

    void closeEditor()
    {
        if (editor != nullptr)
        {
            processor.editorBeingDeleted (editor.get());
            editor.reset();
        }
    }

    juce::Image render() { return editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f); }

    juce::RangedAudioParameter& param (const juce::String& id)
    {
        auto* p = processor.apvts.getParameter (id);
        if (p == nullptr)
            throw std::runtime_error ("no parameter " + id.toStdString());
        return *p;
    }

    float raw (const juce::String& id) { return processor.apvts.getRawParameterValue (id)->load(); }

    /** Sets a parameter by its plain value, as a host would. */
    void setPlain (const juce::String& id, float value)
    {
        auto& p = param (id);
        p.setValueNotifyingHost (p.convertTo0to1 (value));
    }

    void setSteps (std::initializer_list<int> on)
    {
        for (int k = 0; k < 24; ++k)
            setPlain ("s" + juce::String (k), 0.0f);
        for (int k : on)
            setPlain ("s" + juce::String (k), 1.0f);
    }

    ScopedTestHome testHome;
    TunePlugin processor;
    std::unique_ptr<TuneEditor> editor;
};

inline int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

inline ::testing::AssertionResult colourNear (juce::Colour actual, juce::Colour expected, int tolerance = 2)
{
    if (channelDistance (actual, expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.toDisplayString (true) << ", expected "
                                         << expected.toDisplayString (true) << " within " << tolerance;
}

/** Folder for images that tests leave behind for people to look at. */
inline juce::File artefactFolder()
{
#ifdef MIRVANE_EDITOR_ARTEFACT_DIR
    juce::File folder (MIRVANE_EDITOR_ARTEFACT_DIR);
#else
    auto folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("mirvane-editor-artefacts");
#endif
    folder.createDirectory();
    return folder;
}

inline void savePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}

/** Mean absolute difference per channel, 0..255. */
inline double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) +
                   std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

/** Compares a render with the committed golden image of that name (tests/editor/golden), keeping the
    render as <name>_actual.png among the artefacts. With MIRVANE_REGENERATE_GOLDEN=1 it writes the
    golden image instead. Text is antialiased by FreeType: a different FreeType may move edges a
    little, nothing more, hence the tolerance. */
inline void expectMatchesGolden (const juce::Image& render, const juce::String& name)
{
    const auto image = render.convertedToFormat (juce::Image::RGB);
    savePng (image, artefactFolder().getChildFile (name + "_actual.png"));
#ifdef MIRVANE_EDITOR_GOLDEN_DIR
    const auto golden = juce::File (MIRVANE_EDITOR_GOLDEN_DIR).getChildFile (name + ".png");
#else
    const juce::File golden;
    GTEST_SKIP() << "no golden folder compiled in";
#endif
    if (juce::SystemStats::getEnvironmentVariable ("MIRVANE_REGENERATE_GOLDEN", {}) == "1")
    {
        savePng (image, golden);
        GTEST_SKIP() << "regenerated " << golden.getFullPathName();
    }
    const auto expected = juce::ImageFileFormat::loadFrom (golden);
    ASSERT_TRUE (expected.isValid()) << "missing " << golden.getFullPathName();
    ASSERT_EQ (expected.getBounds(), image.getBounds());
    EXPECT_LT (meanDifference (image, expected), 1.0) << name;
}
} // namespace editortest
