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

    std::vector<float> correct (const std::vector<float>& input, PsolaShifter& s) const
    {
        s.setLowLatency (lowLatency);
        s.prepare (sampleRate, 512);
        PsolaShifter::Settings settings;
        settings.retuneMs = retuneMs;
        settings.natural = natural;
        s.setSettings (settings);
        bool on[24] = {}, bypass[24] = {};
        for (int d : NaturalTakes::bayatiDegrees)
            on[d] = true;
        std::vector<float> out = input;
        out.resize (input.size() + (size_t) s.latencySamples(), 0.0f);
        for (size_t i = 0; i < out.size(); i += 512)
        {
            s.setScale (on, bypass, NaturalTakes::rootD());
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
