#pragma once

#include "engine/TrackerRun.h"

#include <cstdint>
#include <vector>

/** Runs a PeriodTracker over a mono stream the way the pitch engine runs its own: every sample into
    a 65536-sample ring and the tracker's input stage, an analysis every 3 ms. Used to follow the
    pitch of the rendered output independently of the processor, and the input's pitch the way the
    engine sees it, for the plot. */
class PitchFollower
{
public:
    /** One analysis: when it ran (seconds, at its newest sample) and the pitch, 0 when unvoiced. */
    struct Point
    {
        float seconds; // float keeps long takes' tracks small; a plot needs no finer time
        float hz;
    };

    /** Allocates the ring and the tracker. */
    void prepare (double sampleRate, bool lowLatency);

    /** Feeds samples; runs the analyses that fall due among them. */
    void push (const float* samples, int numSamples);

    const std::vector<Point>& points() const { return history; }

    int hopSamples() const { return run.hopSamples(); }

private:
    TrackerRun run;
    std::vector<Point> history;
};
