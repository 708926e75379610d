#pragma once

#include <juce_graphics/juce_graphics.h>

/** Copies an opaque ARGB image into a Graphics context at (0, 0) as runs of equal pixels, one solid
    rectangle per run. The software renderer allocates for every image it draws, but fills a plain
    rectangle with a colour without allocating, so this is how a frame reaches the screen with no
    allocation. Cost grows with the number of runs: long for text and noise, cheap for a graph. */
void fillFromImageByRuns (juce::Graphics& g, const juce::Image& image);
