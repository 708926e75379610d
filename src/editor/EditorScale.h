#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The editor at any size from 75 % to 200 % of its design (880 x 506), with the design's aspect ratio.
    Everything is laid out at the design size and drawn through one scale: the children by their
    transform, the editor's own drawing by the graphics context's, so every size shows the same
    picture. Message thread only. */
namespace EditorScale
{
constexpr int designWidth = 880, designHeight = 506;

/** The design's bounds, where the layout is computed. */
inline juce::Rectangle<int> designBounds()
{
    return {designWidth, designHeight};
}

/** The largest scale at which the design fits into a size, within the editor's limits. */
float fitting (juce::Rectangle<int> size);

/** The editor's size at a scale (limited as fitting() is). */
juce::Rectangle<int> sizeAt (float scale);

/** True when a size is the one of a scale, give or take the pixel that rounding to the aspect ratio
    moves an edge. */
bool isSizeOf (juce::Rectangle<int> size, float scale);

/** Resizable by the host or the corner, between the limits and at the design's aspect ratio. */
void makeResizable (juce::AudioProcessorEditor&);

/** Gives every child the scale as its transform, except the resize corner and a tooltip window, which
    place themselves in the editor's own pixels. */
void applyToChildren (juce::Component& editor, float scale);

/** A rectangle of the design in the editor's pixels, rounded outwards. */
juce::Rectangle<int> toEditor (juce::Rectangle<int> designArea, float scale);

/** A point of the editor in the design's coordinates. */
juce::Point<int> toDesign (juce::Point<int> editorPoint, float scale);
} // namespace EditorScale
