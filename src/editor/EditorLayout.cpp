#include "editor/EditorLayout.h"

EditorLayout::EditorLayout (juce::Rectangle<int> bounds)
{
    auto area = bounds.reduced (12);

    auto header = area.removeFromTop (30);
    title = header.removeFromLeft (190);
    presets = title.withTrimmedLeft (96).reduced (3, 3); // over the empty end of the title's place
    lowLatency = header.removeFromRight (110).reduced (2, 3);
    language = header.removeFromRight (64).reduced (2, 3);
    detect = {header.getX() + 10, header.getY() + 3, 72, 24}; // the left end of the version text
    graph = {header.getX() + 86, header.getY() + 3, 72, 24};
    // Beside Graph, still left of where the version text (drawn at the right) begins.
    midiTargets = {header.getX() + 162, header.getY() + 3, 96, 24};
    version = header.reduced (10, 0);

    area.removeFromTop (6);
    meter = area.removeFromTop (juce::jmin (176, area.getHeight())); // the meter, or the graph over it
    noDevice = meter.reduced (60, 50);
    area.removeFromTop (juce::jmin (10, area.getHeight()));
    panel = area.removeFromTop (juce::jmin (150, area.getHeight()));

    auto row = panel;
    const int captionHeight = juce::jmin (16, row.getHeight());
    auto column = [&] (int width, juce::Rectangle<int>& caption)
    {
        auto c = row.removeFromLeft (juce::jmin (width, row.getWidth()));
        caption = c.removeFromTop (captionHeight);
        return c;
    };

    amount = column (112, amountCaption).reduced (6, 2);
    dividerAfterAmount = row.getX() + 4;
    row.removeFromLeft (juce::jmin (8, row.getWidth()));
    vibrato = column (88, vibratoCaption).reduced (4, 2);
    // Natural beside the speed: one sets how fast a note's centre lands, the other how much of the
    // movement around it is kept.
    speed = column (92, speedCaption).reduced (4, 2);
    natural = column (88, naturalCaption).reduced (4, 2);
    dividerAfterNatural = row.getX() + 5;
    row.removeFromLeft (juce::jmin (10, row.getWidth()));

    auto rootColumn = column (110, rootCaption);
    root = rootColumn.removeFromTop (30).reduced (4, 2);
    rootColumn.removeFromTop (juce::jmin (8, rootColumn.getHeight()));
    const auto tuningRow = rootColumn.removeFromTop (juce::jmin (26, rootColumn.getHeight()));
    tuning = {root.getX(), tuningRow.getY(), root.getWidth(), tuningRow.getHeight()};
    auto below = [&] (int gap, int height)
    {
        rootColumn.removeFromTop (juce::jmin (gap, rootColumn.getHeight()));
        const auto r = rootColumn.removeFromTop (juce::jmin (height, rootColumn.getHeight()));
        return juce::Rectangle<int> (root.getX(), r.getY(), root.getWidth(), r.getHeight());
    };
    mix = below (8, 24);
    compare = below (8, 24);
    row.removeFromLeft (juce::jmin (10, row.getWidth()));

    auto scaleColumn = column (row.getWidth(), scaleCaption);
    scaleColumn.removeFromBottom (juce::jmin (2, scaleColumn.getHeight()));
    maqam = scaleColumn.removeFromBottom (juce::jmin (30, scaleColumn.getHeight())).reduced (4, 2);
    // The keyboard above the maqam box.
    keyboard = {scaleColumn.getX() + 4, panel.getY() + captionHeight + 4,
                juce::jmax (0, scaleColumn.getWidth() - 8), juce::jmax (0, panel.getHeight() - 16 - 42)};

    area.removeFromTop (juce::jmin (8, area.getHeight()));
    strip = area;
}
