/*
 * Transcribes synthetic sung takes whose notes are known and prints how the notes sent compare
 * with them, in normal and low-latency mode. A 26-note phrase is sung under four voice conditions,
 * scored by SungNoteScore, and then timed with latenessOf and onsetErrorsOf from the same
 * TranscribeRun. A second table adds up the same scores over eight seeds of stronger breath. A
 * third transcribes trills and a mordent and prints the first note's pitch and onset. Everything
 * goes to stdout; the benchmark's timing is incidental.
 */
#include "NaturalTakes.h"
#include "SungNoteScore.h"
#include "TranscribeRun.h"
#include "VoiceWithTruth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

// The sung notes (the MIDI output) against their goals, on takes whose notes are known: the 26-note phrase
// sung 20-45 cents off Bayati on D (a light vibrato; +-40 cents at 6 Hz; the same in pink noise 20 dB below
// the voice; breathy; and breath stronger still), and trills and a mordent; both latency modes. Also how late
// the live output sends its note-ons: an event decided after its stamp plus the latency goes out when
// decided. Runs once:
//
//     mirvane_engine_bench --benchmark_filter=sungNotes
namespace
{
// Used both to build the takes and to turn sample counts into ms in latenessOf, so that function
// assumes every run was made at this rate.
constexpr double reportRate = 44100.0;

/** Live lateness of the note-ons, ms: decided after stamp + latency. */
struct Lateness
{
    // All stay 0 when no note-on was late; share is the fraction of all note-ons, late or not.
    double share = 0.0, median = 0.0, worst = 0.0;
};

// events and decidedAt are read as parallel arrays by index. Lateness is decidedAt − (stamp +
// latency): with stamp 1000, latency 441 and a decision at 1882, the note-on is 441 samples late,
// 10 ms at 44.1 kHz. Only positive values count as late.
Lateness latenessOf (const TranscribeRun& run)
{
    std::vector<double> late;
    int ons = 0;
    for (size_t k = 0; k < run.events.size(); ++k)
        if (run.events[k].isNoteOn())
        {
            ++ons;
            const double ms =
                (double) (run.decidedAt[k] - run.events[k].sample - run.latencySamples) / reportRate * 1000.0;
            if (ms > 0.0)
                late.push_back (ms);
        }
    Lateness l;
    if (late.empty())
        return l;
    std::sort (late.begin(), late.end());
    // ons is at least late.size() here, because a value enters late only after ons has been
    // counted, so this never divides by zero.
    l.share = (double) late.size() / ons;
    // For an even count this takes the upper middle value: of four values, the third.
    l.median = late[late.size() / 2];
    l.worst = late.back();
    return l;
}

/** Note-on onset errors, ms, over the sung notes found once: offline (the file: the stamp) and live (the
    output: the stamp plus the latency, or the decision if later, against the corrected voice's onset, which
    is the sung onset plus the latency). Median of the absolute errors and the worst. */
struct OnsetErrors
{
    double offlineMedian = 0.0, offlineWorst = 0.0, liveMedian = 0.0, liveWorst = 0.0;
};

OnsetErrors onsetErrorsOf (const VoiceWithTruth::Take& take, const TranscribeRun& run)
{
    std::vector<double> offline, live;
    // 0.04 s is 1764 samples at 44.1 kHz; a note-on may stamp up to just under 40 ms before the
    // onset and still count for the note.
    const auto margin = (std::int64_t) (0.04 * take.sampleRate);
    for (size_t k = 0; k < take.notes.size(); ++k)
    {
        const auto& note = take.notes[k];
        // Where the voice reaches the note, as SungNoteScore says: after silence its first voiced sample,
        // else the middle of the glide.
        const std::size_t from = k == 0 ? 0 : take.notes[k - 1].end;
        bool silenceBefore = k == 0;
        for (std::size_t i = from; i < note.start; ++i)
            silenceBefore = silenceBefore || take.hz[i] == 0.0f;
        // Without silence the onset is the middle of the gap: previous end 10000 and start 12000
        // give 11000.
        std::int64_t onset = (std::int64_t) (from + note.start) / 2;
        if (silenceBefore)
        {
            onset = (std::int64_t) note.start;
            // This walks back through the voiced run that ends at note.start, but not past from.
            // If the sample just before note.start is unvoiced, the onset stays at note.start.
            while (onset > (std::int64_t) from && take.hz[(size_t) onset - 1] > 0.0f)
                --onset;
        }
        // The note-on nearest that onset, within the note.
        std::int64_t best = -1;
        size_t which = 0;
        // The window is (onset − margin, note.end). On equal distances the earlier event is kept,
        // because only a strictly smaller distance replaces best.
        for (size_t e = 0; e < run.events.size(); ++e)
            if (run.events[e].isNoteOn() && run.events[e].sample > onset - margin &&
                run.events[e].sample < (std::int64_t) note.end &&
                (best < 0 || std::llabs (run.events[e].sample - onset) < std::llabs (best - onset)))
                best = run.events[e].sample, which = e;
        // A note with no note-on in its window is left out of both medians, so these figures cover
        // only the notes that were found.
        if (best < 0)
            continue;
        offline.push_back (std::abs ((double) (best - onset)) / take.sampleRate * 1000.0);
        // The corrected voice reaches the note at onset + latency, so the latency is taken off
        // again. Example: stamp onset+100, latency 441, decided at onset+900 gives sent onset+900
        // and an error of 459 samples, about 10.4 ms.
        const std::int64_t sent = std::max (best + run.latencySamples, run.decidedAt[which]);
        live.push_back (std::abs ((double) (sent - onset - run.latencySamples)) / take.sampleRate * 1000.0);
    }
    OnsetErrors o;
    // Sorts in place; on an empty vector the fields keep their zeros.
    auto medianAndWorst = [] (std::vector<double>& v, double& median, double& worst)
    {
        if (v.empty())
            return;
        std::sort (v.begin(), v.end());
        median = v[v.size() / 2];
        worst = v.back();
    };
    medianAndWorst (offline, o.offlineMedian, o.offlineWorst);
    medianAndWorst (live, o.liveMedian, o.liveWorst);
    return o;
}

void sungNotes (benchmark::State& state)
{
    for (auto _ : state)
    {
        struct Condition
        {
            const char* name;
            VoiceWithTruth::Voice voice;
            double noiseDb;
        };
        // light keeps the default vibrato depth at 6 Hz; wide sets 80 cents, which the table
        // prints as +-40 c.
        VoiceWithTruth::Voice light, wide;
        light.vibratoHz = wide.vibratoHz = 6.0;
        wide.vibratoCents = 80.0;
        VoiceWithTruth::Voice breathy = VoiceWithTruth::breathyVoice();
        breathy.vibratoCents = 80.0;
        breathy.vibratoHz = 6.0;
        // The noise condition combines the wide vibrato with pink noise 20 dB below the voice.
        const Condition conditions[] = {{"clean", light, 0.0},
                                        {"vibrato +-40 c", wide, 0.0},
                                        {"noise 20 dB", wide, 20.0},
                                        {"breathy", breathy, 0.0}};

        std::printf (
            "\nSung notes, 44.1 kHz, Bayati on D, correction on. Phrase: 26 notes sung 20-45 c off their "
            "steps, 6 Hz vibrato.\n\n");
        std::printf ("%-15s %-6s | %5s %5s %6s %5s | %8s %8s | %6s | %-22s | %-21s\n", "condition", "mode",
                     "found", "step", "splits", "extra", "onset ms", "worst ms", "bend c",
                     "live late: share med worst", "onset err off / live");
        for (const auto& c : conditions)
            for (bool low : {false, true})
            {
                // bayatiPhrase fills stepHz with each note's step and returns the sung pitches;
                // seed 5 makes the phrase the same in every row.
                std::vector<double> stepHz;
                auto take =
                    VoiceWithTruth::phrase (reportRate, NaturalTakes::bayatiPhrase (stepHz), 5, c.voice);
                if (c.noiseDb > 0.0)
                    VoiceWithTruth::addPinkNoise (take, c.noiseDb, 11);
                std::vector<double> stepKeyCents;
                // Steps are turned into key cents against A = 440 Hz, the form the score compares
                // the sent notes with.
                for (double f : stepHz)
                    stepKeyCents.push_back (NotePitch::keyCents (f, 440.0));
                TranscribeRun run;
                run.lowLatency = low;
                const auto s = SungNoteScore::of (take, stepKeyCents, run.transcribe (take.samples));
                const auto l = latenessOf (run);
                const auto o = onsetErrorsOf (take, run);
                std::printf (
                    "%-15s %-6s | %2d/%2d %5d %6d %5d | %+8.1f %8.1f | %6.2f | %4.0f%% %5.0f %5.0f | "
                    "%4.1f/%4.1f  %3.0f/%3.0f\n",
                    c.name, low ? "low" : "normal", s.found, s.sung, s.rightStep, s.splits, s.extra,
                    s.meanOnsetMs, s.worstOnsetMs, s.worstBendCents, 100.0 * l.share, l.median, l.worst,
                    o.offlineMedian, o.offlineWorst, o.liveMedian, o.liveWorst);
            }

        std::printf (
            "\nBreath stronger than the fixture's (aspiration 18 dB below the voice), 8 phrases (seeds "
            "1-8), +-40 c vibrato:\n");
        // Each row adds up found, sung, splits and extra over seeds 1 to 8, so sung is the total
        // of eight phrases.
        for (double aspirationDb : {12.0, 9.0, 6.0})
            for (bool low : {false, true})
            {
                int found = 0, sung = 0, splits = 0, extra = 0;
                for (std::uint32_t seed = 1; seed <= 8; ++seed)
                {
                    std::vector<double> stepHz;
                    auto voice = VoiceWithTruth::breathyVoice (aspirationDb);
                    voice.vibratoCents = 80.0;
                    voice.vibratoHz = 6.0;
                    auto take =
                        VoiceWithTruth::phrase (reportRate, NaturalTakes::bayatiPhrase (stepHz), seed, voice);
                    std::vector<double> stepKeyCents;
                    for (double f : stepHz)
                        stepKeyCents.push_back (NotePitch::keyCents (f, 440.0));
                    TranscribeRun run;
                    run.lowLatency = low;
                    const auto sc = SungNoteScore::of (take, stepKeyCents, run.transcribe (take.samples));
                    found += sc.found, sung += sc.sung, splits += sc.splits, extra += sc.extra;
                }
                std::printf ("aspiration %2.0f dB %-6s | found %3d/%3d | splits %3d | extra %2d\n",
                             aspirationDb, low ? "low" : "normal", found, sung, splits, extra);
            }

        std::printf (
            "\nOrnaments (sung 10 c sharp, trills 8 Hz for 1 s between held notes): notes sent, pitch "
            "off the main step, onset\n");
        const NaturalTakes::Ornament ornaments[] = {
            NaturalTakes::trill (reportRate, 14, 16, 8.0, 1.0, 10.0),
            NaturalTakes::trill (reportRate, 0, 3, 8.0, 1.0, 10.0),
            NaturalTakes::mordent (reportRate, 0, 3, 10.0),
        };
        // Matched to ornaments by index; the loop walks both together.
        const char* names[] = {"trill A-Bb", "trill D-E half-flat", "mordent D"};
        for (size_t k = 0; k < std::size (ornaments); ++k)
            for (bool low : {false, true})
            {
                const auto& o = ornaments[k];
                TranscribeRun run;
                run.lowLatency = low;
                const auto notes = run.transcribe (o.samples);
                // If no sample is voiced, this equals hz.size().
                const auto firstVoiced =
                    std::find_if (o.hz.begin(), o.hz.end(), [] (float f) { return f > 0.0f; }) - o.hz.begin();
                // When nothing is sent, both pitch and onset are NAN, which printf shows as nan
                // rather than a number.
                const double off = notes.notes.empty()
                                       ? NAN
                                       : notes.notes[0].keyCents() - NotePitch::keyCents (o.lowStepHz, 440.0);
                // Signed: a negative value means the first note starts before the first voiced
                // sample.
                const double onset =
                    notes.notes.empty() ? NAN
                                        : (double) (notes.notes[0].start - firstVoiced) / reportRate * 1000.0;
                std::printf ("%-20s %-6s | notes %zu | pitch %+6.2f c | onset %+6.1f ms\n", names[k],
                             low ? "low" : "normal", notes.notes.size(), off, onset);
            }
        std::printf (
            "\nfound: sung notes with exactly one note sent over their middle; step: of those, on their "
            "step; splits: notes\nstarting inside a sung note; onset: start - where the voice reaches the "
            "note (mean, signed; worst, absolute);\nbend: worst |sent pitch - step pitch|. live late: "
            "note-ons decided after their stamp plus the latency, sent late\nby that much. onset err: "
            "|note-on - where the voice reaches the note|, median/worst ms, in the file (off) and\nin the "
            "live output against the corrected voice (live).\n\n");
        std::fflush (stdout);
    }
}
} // namespace

// One iteration and one repetition: the output is the printed tables, not the time taken.
BENCHMARK (sungNotes)->Iterations (1)->Repetitions (1)->Unit (benchmark::kSecond);
