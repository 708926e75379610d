/*
 * Puts the framework's standalone-window texts into the interface language in two ways. install()
 * hands JUCE a translation mapping built from the wrapper table, with each Arabic text already
 * shaped for display, so texts fetched through JUCE's translation lookup come out translated.
 * relabelWindows() walks every top-level window and rewrites labels and buttons whose text matches
 * a wrapper key. Each rewritten component stores its English text, and a label also stores its
 * justification, in its properties, so a later switch to English restores both.
 */
#include "editor/text/WrapperTexts.h"

#include "editor/ArabicText.h"
#include "editor/text/UiText.h"

namespace
{
const juce::Identifier kOriginal ("mirvaneEnglishText");
const juce::Identifier kJustification ("mirvaneEnglishJustification");

juce::String translated (const juce::String& english)
{
    if (!UiText::arabic())
        return english;
    for (const auto& e : UiText::wrapperTable())
        if (english == e.key)
            return ArabicText::forDisplay (juce::String::fromUTF8 (e.arabic));
    return english;
}

bool isWrapperText (const juce::String& text)
{
    for (const auto& e : UiText::wrapperTable())
        if (text == e.key)
            return true;
    return false;
}

void relabel (juce::Component& c)
{
    auto* label = dynamic_cast<juce::Label*> (&c);
    auto* button = dynamic_cast<juce::Button*> (&c);
    if (label != nullptr || button != nullptr)
    {
        const auto current = label != nullptr ? label->getText() : button->getButtonText();
        auto& props = c.getProperties();
        // The English text is captured only once, and only if it is a wrapper key. Afterwards the
        // component may show Arabic, which no longer matches any key, so the stored original is
        // what every later relabel works from.
        if (!props.contains (kOriginal) && isWrapperText (current))
            props.set (kOriginal, current);
        if (props.contains (kOriginal))
        {
            const auto text = translated (props[kOriginal].toString());
            if (label != nullptr)
            {
                label->setText (text, juce::dontSendNotification);
                // Saved on the first rewrite, so switching back to English restores the
                // framework's own alignment rather than centredRight.
                if (!props.contains (kJustification))
                    props.set (kJustification, label->getJustificationType().getFlags());
                label->setJustificationType (UiText::arabic()
                                                 ? juce::Justification::centredRight
                                                 : juce::Justification ((int) props[kJustification]));
            }
            else
                button->setButtonText (text);
        }
    }
    for (auto* child : c.getChildren())
        relabel (*child);
}
} // namespace

namespace WrapperTexts
{
void install()
{
    if (!UiText::arabic())
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        return;
    }
    juce::String mappings ("language: Arabic\n");
    for (const auto& e : UiText::wrapperTable())
        mappings << '"' << e.key << "\" = \"" << ArabicText::forDisplay (juce::String::fromUTF8 (e.arabic))
                 << "\"\n";
    // The second argument keeps key matching case-sensitive, and JUCE takes ownership of the new
    // object.
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings (mappings, false));
}

void relabelWindows()
{
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i))
            relabel (*window);
}
} // namespace WrapperTexts
