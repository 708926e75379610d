#pragma once

#include <juce_graphics/juce_graphics.h>

/** Where everything of the editor goes, computed once from its size (EditorScale's design size): the children
    are placed from it in resized(), and paint() draws the meter, the panel and the keyboard in it. */
struct EditorLayout
{
    explicit EditorLayout (juce::Rectangle<int> bounds = {});

    juce::Rectangle<int> title, lowLatency, language, graph, detect, version;
    /** The Presets button, over the empty right part of the title's place (the title's text is
        shorter): no other control moves. */
    juce::Rectangle<int> presets;
    /** The MIDI Targets switch, right of Graph over the empty left part of the version's place. */
    juce::Rectangle<int> midiTargets;
    juce::Rectangle<int> meter, noDevice;
    juce::Rectangle<int> panel, keyboard;
    /** Each knob's caption and the knob below it. */
    juce::Rectangle<int> amountCaption, amount, vibratoCaption, vibrato, speedCaption, speed, naturalCaption,
        natural;
    /** The panel's dividers: in the gaps after the correction column and after the natural one. */
    int dividerAfterAmount = 0, dividerAfterNatural = 0;
    /** The root column: the root box, the A4 bar, the Mix bar and the Compare button. */
    juce::Rectangle<int> rootCaption, root, tuning, mix, compare, scaleCaption, maqam;
    juce::Rectangle<int> strip;
};
