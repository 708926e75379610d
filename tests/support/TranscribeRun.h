#pragma once

#include "NaturalTakes.h"
#include "SungNoteList.h"
#include "engine/PsolaShifter.h"
#include "engine/notes/ShifterReading.h"

#include <algorithm>
#include <vector>

/** Transcribes a mono take sung on Bayati on D (A4 = 440) as the processor does: a fresh engine in blocks
    of 512, its every analysis handed to a NoteTranscriber. Returns the notes, stamped in input samples.
    Header-only: for the engine's tests and benchmarks, which link the engine. */
struct TranscribeRun : PsolaShifter::AnalysisObserver, NoteEventSink
{
    bool lowLatency = false;
    float natural = 0.0f;
    double sampleRate = 44100.0;

    SungNoteList transcribe (const std::vector<float>& input)
    {
        PsolaShifter s;
        s.setLowLatency (lowLatency);
        s.prepare (sampleRate, 512);
        PsolaShifter::Settings settings;
        settings.retuneMs = 5.0f;
        settings.natural = natural;
        s.setSettings (settings);
        bool on[24] = {}, bypass[24] = {};
        for (int d : NaturalTakes::bayatiDegrees)
            on[d] = true;
        transcriber.prepare (sampleRate / s.hopSamples());
        events.clear();
        decidedAt.clear();
        s.setObserver (this);
        std::vector<float> block (512);
        for (size_t i = 0; i < input.size(); i += 512)
        {
            const size_t n = std::min<size_t> (512, input.size() - i);
            std::copy (input.begin() + (long) i, input.begin() + (long) (i + n), block.begin());
            s.setScale (on, bypass, NaturalTakes::rootD());
            s.process (block.data(), (int) n);
        }
        latencySamples = s.latencySamples();
        now = (std::int64_t) input.size();
        transcriber.finish (now, *this);
        return SungNoteList::of (events);
    }

    void analysed (const PsolaShifter& shifter, std::int64_t sampleIndex) noexcept override
    {
        NoteTranscriber::Context context;
        context.scale = &shifter.scale();
        now = sampleIndex;
        transcriber.push (shifterReading (shifter, sampleIndex), context, *this);
    }
    void noteEvent (const NoteEvent& e) noexcept override
    {
        events.push_back (e);
        decidedAt.push_back (now);
    }

    NoteTranscriber transcriber;
    std::vector<NoteEvent> events;
    std::vector<std::int64_t> decidedAt; ///< per event: the newest input sample of the analysis that sent it
    std::int64_t now = 0;
    int latencySamples = 0;
};
