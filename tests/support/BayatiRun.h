#pragma once

#include "NaturalTakes.h"
#include "engine/PsolaShifter.h"

#include <algorithm>
#include <vector>

/** Corrects a mono take onto Bayati on D with a fresh engine, in blocks of 512, and returns the output with
    the engine's latency removed (sample i of the result belongs to input sample i; the end is padded with
    silence). Header-only: for the engine's tests and benchmarks, which link the engine. */
struct BayatiRun
{
    bool lowLatency = false;
    float natural = 0.0f;
    float retuneMs = 5.0f; ///< the processor's default speed, 90
    double sampleRate = 44100.0;

    /** Readies an engine as correct() runs it: the latency mode, blocks of up to maxBlock, the speed, Natural
        and Bayati on D. */
    void prepare (PsolaShifter& s, int maxBlock = 512) const
    {
        s.setLowLatency (lowLatency);
        s.prepare (sampleRate, maxBlock);
        PsolaShifter::Settings settings;
        settings.retuneMs = retuneMs;
        settings.natural = natural;
        s.setSettings (settings);
        setBayati (s);
    }

    static void setBayati (PsolaShifter& s)
    {
        bool on[24] = {}, bypass[24] = {};
        for (int d : NaturalTakes::bayatiDegrees)
            on[d] = true;
        s.setScale (on, bypass, NaturalTakes::rootD());
    }

    std::vector<float> correct (const std::vector<float>& input, PsolaShifter& s) const
    {
        prepare (s);
        std::vector<float> out = input;
        out.resize (input.size() + (size_t) s.latencySamples(), 0.0f);
        for (size_t i = 0; i < out.size(); i += 512)
        {
            setBayati (s);
            s.process (out.data() + i, (int) std::min<size_t> (512, out.size() - i));
        }
        out.erase (out.begin(), out.begin() + s.latencySamples());
        return out;
    }

    std::vector<float> correct (const std::vector<float>& input) const
    {
        PsolaShifter s;
        return correct (input, s);
    }
};
