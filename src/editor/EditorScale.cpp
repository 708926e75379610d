/*
 * Converts between the fixed design size and the editor's actual pixels. fitting and sizeAt clamp
 * every scale to the processor's editor limits, and makeResizable installs those limits and the
 * design's aspect ratio on the editor. applyToChildren, toEditor and toDesign carry coordinates
 * across with a plain scale transform. isSizeOf lets a caller check whether a host-given size
 * already matches a scale it holds.
 */
#include "editor/EditorScale.h"

#include "core/TuneProcessor.h"

float EditorScale::fitting (juce::Rectangle<int> size)
{
    // The smaller ratio keeps the whole design visible: a 1760 x 600 area gives min(2.0, 600 / 506
    // ≈ 1.19) ≈ 1.19.
    const float scale =
        juce::jmin ((float) size.getWidth() / designWidth, (float) size.getHeight() / designHeight);
    return juce::jlimit (TuneProcessor::minEditorScale, TuneProcessor::maxEditorScale, scale);
}

juce::Rectangle<int> EditorScale::sizeAt (float scale)
{
    const float s = juce::jlimit (TuneProcessor::minEditorScale, TuneProcessor::maxEditorScale, scale);
    return {juce::roundToInt (designWidth * s), juce::roundToInt (designHeight * s)};
}

bool EditorScale::isSizeOf (juce::Rectangle<int> size, float scale)
{
    const auto exact = sizeAt (scale);
    // One pixel of slack each way, because roundToInt and the constrainer's aspect-ratio rounding
    // can leave an edge one pixel off.
    return std::abs (size.getWidth() - exact.getWidth()) <= 1 &&
           std::abs (size.getHeight() - exact.getHeight()) <= 1;
}

void EditorScale::makeResizable (juce::AudioProcessorEditor& editor)
{
    editor.setResizable (true, true);
    const auto smallest = sizeAt (TuneProcessor::minEditorScale);
    const auto largest = sizeAt (TuneProcessor::maxEditorScale);
    editor.setResizeLimits (smallest.getWidth(), smallest.getHeight(), largest.getWidth(),
                            largest.getHeight());
    if (auto* constrainer = editor.getConstrainer())
        constrainer->setFixedAspectRatio ((double) designWidth / designHeight);
}

void EditorScale::applyToChildren (juce::Component& editor, float scale)
{
    const auto transform = juce::AffineTransform::scale (scale);
    for (auto* child : editor.getChildren())
        if (dynamic_cast<juce::ResizableCornerComponent*> (child) == nullptr &&
            dynamic_cast<juce::TooltipWindow*> (child) == nullptr)
            child->setTransform (transform);
}

juce::Rectangle<int> EditorScale::toEditor (juce::Rectangle<int> designArea, float scale)
{
    return designArea.toFloat()
        .transformedBy (juce::AffineTransform::scale (scale))
        .getSmallestIntegerContainer();
}

juce::Point<int> EditorScale::toDesign (juce::Point<int> editorPoint, float scale)
{
    // Divides, then truncates toward zero, so for non-negative coordinates a point maps to the
    // design pixel it falls in.
    return (editorPoint.toFloat() / scale).toInt();
}
