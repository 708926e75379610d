#include "NaturalTakes.h"
#include "PitchMeasure.h"
#include "VoiceWithTruth.h"
#include "engine/PsolaShifter.h"
#include "engine/TrackerRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// The period tracker in noise and breath, with and without its noise rules, against the true pitch of a
// synthetic voice; and a phrase corrected to Bayati on D by the whole engine, its note centres measured
// spectrally (independently of the engine). Prints one table; runs once:
//
//     mirvane_engine_bench --benchmark_filter=trackerInNoise
namespace
{
constexpr double rate = 44100.0;

struct Condition
{
    const char* name;
    double snrDb;        // < 0: no noise
    double aspirationDb; // breathy: aspiration this far below the voice; 0: not breathy
};
const Condition conditions[] = {
    {"clean", -1.0, 0.0},    {"pink 20 dB", 20.0, 0.0},    {"pink 10 dB", 10.0, 0.0},
    {"breathy", -1.0, 18.3}, {"breath 10 dB", -1.0, 10.0},
};

VoiceWithTruth::Take withCondition (VoiceWithTruth::Take take, const Condition& c)
{
    if (c.snrDb >= 0.0)
        VoiceWithTruth::addPinkNoise (take, c.snrDb, 31);
    return take;
}

/** One analysis as the shifter's target selection sees it. */
struct Reading
{
    long long written;
    int window;
    bool valid;
    double hz;
};

/** Tracker error statistics against the truth. */
struct Errors
{
    int steady = 0, valid = 0, gross = 0, octaveOrSub = 0, midNoteOctaveOrSub = 0;
    std::vector<double> others;

    double medianOthers()
    {
        if (others.empty())
            return 0.0;
        std::nth_element (others.begin(), others.begin() + (long) others.size() / 2, others.end());
        return others[others.size() / 2];
    }
};

/** An octave above, or 2 to 8 times the true period. */
bool isOctaveOrSub (double cents)
{
    if (std::abs (cents - 1200.0) < 50.0)
        return true;
    for (int k = 2; k <= 8; ++k)
        if (std::abs (cents + 1200.0 * std::log2 ((double) k)) < 50.0)
            return true;
    return false;
}

/** Whether the voice sounds throughout [first, end) and its true pitch spans less than 100 cents there
    (fast glides have no single true pitch). */
bool steadyEnough (const VoiceWithTruth::Take& take, size_t first, size_t end)
{
    float lo = take.hz[first], hi = lo;
    for (size_t i = first; i < end; ++i)
    {
        lo = std::min (lo, take.hz[i]);
        hi = std::max (hi, take.hz[i]);
    }
    return lo > 0.0f && hi < lo * 1.0595f;
}

/** Scores readings against the take's truth, at the centre of each analysis window (a hop later in normal
    mode, where the output is the median of three). Only analyses whose window is sung at a steady enough
   pitch count. */
void score (const VoiceWithTruth::Take& take, const std::vector<Reading>& readings, int delay, Errors& e)
{
    for (const auto& r : readings)
    {
        const long long first = r.written - r.window, centre = r.written - r.window / 2 - delay;
        if (first < 0 || r.written > (long long) take.hz.size())
            continue;
        if (centre < 0 || !steadyEnough (take, (size_t) std::min (first, centre), (size_t) r.written))
            continue;
        ++e.steady;
        if (!r.valid)
            continue;
        ++e.valid;
        const double cents = 1200.0 * std::log2 (r.hz / take.hz[(size_t) centre]);
        if (std::abs (cents) <= 50.0)
        {
            e.others.push_back (std::abs (cents));
            continue;
        }
        ++e.gross;
        if (isOctaveOrSub (cents))
        {
            ++e.octaveOrSub;
            // The middle of a note: its steady stretch less 0.1 s at either end.
            const auto inMiddle = [&] (const VoiceWithTruth::Note& n)
            { return centre >= (long long) n.start + 4410 && centre + 4410 < (long long) n.end; };
            e.midNoteOctaveOrSub += std::any_of (take.notes.begin(), take.notes.end(), inMiddle) ? 1 : 0;
        }
    }
}

/** The tracker alone, driven as the shifter drives it. */
std::vector<Reading> trackAlone (const std::vector<float>& x, bool lowLatency, bool rules,
                                 unsigned int& changes)
{
    TrackerRun run;
    run.prepare (rate, lowLatency);
    run.tracker.noiseRules = rules;
    std::vector<Reading> readings;
    run.push (x.data(), (int) x.size(),
              [&] (const PeriodTracker& t, long long written) {
                  readings.push_back ({written, t.fullWindow, t.outputValid, rate / t.outputPeriod});
              });
    changes = run.tracker.noiseRuleChanges;
    return readings;
}

using NaturalTakes::bayatiDegrees;
using NaturalTakes::bayatiPhrase;
const double rootD = NaturalTakes::rootD();

struct ReadingObserver : PsolaShifter::AnalysisObserver
{
    std::vector<Reading> readings;
    std::vector<double> targetHz; ///< the target rule's pitch after each analysis; 0 when unvoiced
    void analysed (const PsolaShifter& s, std::int64_t newest) noexcept override
    {
        const auto& tracker = s.periodTracker();
        readings.push_back (
            {(long long) newest + 1, tracker.fullWindow, tracker.outputValid, rate / tracker.outputPeriod});
        targetHz.push_back (s.isVoiced() ? s.targetHz() : 0.0);
    }
};

/** With MIRVANE_NOISE_NOTES set: one line per note, to find where a note centre goes wrong. The engine's
    readings whose window lies in the measured stretch (less the latency): how many were valid, their median
    and extremes off the truth, and the targets chosen. */
void printNote (size_t k, const VoiceWithTruth::Take& take, const ReadingObserver& observer, size_t start,
                size_t end, double stepHz, double outCents)
{
    std::vector<double> off, targets;
    int all = 0;
    for (size_t i = 0; i < observer.readings.size(); ++i)
    {
        const auto& r = observer.readings[i];
        if (r.written - r.window < (long long) start || r.written > (long long) end)
            continue;
        ++all;
        if (!r.valid)
            continue;
        off.push_back (1200.0 * std::log2 (r.hz / take.notes[k].hz));
        targets.push_back (observer.targetHz[i] > 0.0 ? 1200.0 * std::log2 (observer.targetHz[i] / stepHz)
                                                      : 1e9);
    }
    std::vector<double> sorted = off;
    std::sort (sorted.begin(), sorted.end());
    const auto at = [&] (double q)
    { return sorted.empty() ? 0.0 : sorted[(size_t) (q * (sorted.size() - 1))]; };
    const auto offStep =
        (int) std::count_if (targets.begin(), targets.end(), [] (double t) { return std::abs (t) > 0.5; });
    std::printf (
        "  note %2zu %6.1f Hz sung %+5.1f c, %.2f s: out %+6.2f c | readings %3zu/%3d valid, off truth "
        "min %+6.1f median %+5.1f max %+6.1f | targets off the step %d\n",
        k, stepHz, 1200.0 * std::log2 (take.notes[k].hz / stepHz), (double) (end - start) / rate, outCents,
        off.size(), all, at (0.0), at (0.5), at (1.0), offStep);
}

/** Corrects the phrase with the processor's defaults (amount 100 %, speed 90: 5 ms); returns the worst
    note-centre error of the output in cents, and scores the engine's own readings. */
double worstNoteCentre (const VoiceWithTruth::Take& take, const std::vector<double>& stepHz, bool lowLatency,
                        bool rules, Errors& e)
{
    PsolaShifter s;
    s.setLowLatency (lowLatency);
    s.prepare (rate, 512);
    s.setNoiseRules (rules);
    PsolaShifter::Settings settings;
    settings.retuneMs = 5.0f;
    s.setSettings (settings);
    bool on[24] = {}, bypass[24] = {};
    for (int d : bayatiDegrees)
        on[d] = true;
    ReadingObserver observer;
    observer.readings.reserve (take.samples.size() / (size_t) s.hopSamples() + 1);
    s.setObserver (&observer);
    std::vector<float> out = take.samples;
    for (size_t i = 0; i < out.size(); i += 512)
    {
        s.setScale (on, bypass, rootD);
        s.process (out.data() + i, (int) std::min<size_t> (512, out.size() - i));
    }
    score (take, observer.readings, lowLatency ? 0 : s.hopSamples(), e);

    double worst = 0.0;
    for (size_t k = 0; k < take.notes.size(); ++k)
    {
        const auto& n = take.notes[k];
        const size_t start = n.start + (size_t) s.latencySamples() + (size_t) (0.1 * rate);
        const size_t end = n.end + (size_t) s.latencySamples() - (size_t) (0.05 * rate);
        const double hz =
            PitchMeasure::peakHz (out, start, end - start, rate, 0.8 * stepHz[k], 1.25 * stepHz[k]);
        const double cents = PitchMeasure::cents (hz, stepHz[k]);
        worst = std::max (worst, std::abs (cents));
        if (rules && std::getenv ("MIRVANE_NOISE_NOTES") != nullptr)
            printNote (k, take, observer, start - (size_t) s.latencySamples(),
                       end - (size_t) s.latencySamples(), stepHz[k], cents);
    }
    return worst;
}

void trackerInNoise (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::printf (
            "\nPeriod tracker against the true pitch, 44.1 kHz: 40 s of a random sung melody; a phrase of "
            "26 notes\nsung 20-45 cents off Bayati on D, corrected by the engine (note centres measured "
            "spectrally).\n\n");
        std::printf ("%-12s %-6s %-6s | %6s %7s %7s %8s %8s | %8s %9s %8s\n", "condition", "mode", "rules",
                     "valid", "voiced%", "gross%", "oct/sub", "median", "mid-note", "worst", "changed");
        std::printf ("%-12s %-6s %-6s | %6s %7s %7s %8s %8s | %8s %9s %8s\n", "", "", "", "", "", "", "",
                     "cents", "oct/sub", "note c", "");
        std::vector<double> stepHz;
        const auto sungHz = bayatiPhrase (stepHz);
        for (const auto& c : conditions)
        {
            VoiceWithTruth::Voice voice = c.aspirationDb > 0.0 ? VoiceWithTruth::breathyVoice (c.aspirationDb)
                                                               : VoiceWithTruth::Voice{};
            const auto melody = withCondition (VoiceWithTruth::randomMelody (rate, 40.0, 7, voice), c);
            voice.vibratoCents = 0.0;
            const auto phrase = withCondition (VoiceWithTruth::phrase (rate, sungHz, 5, voice), c);
            for (bool lowLatency : {false, true})
            {
                for (bool rules : {false, true})
                {
                    unsigned int changes = 0;
                    Errors melodyErrors, phraseErrors;
                    score (melody, trackAlone (melody.samples, lowLatency, rules, changes),
                           lowLatency ? 0 : 132, melodyErrors);
                    if (rules && std::getenv ("MIRVANE_NOISE_NOTES") != nullptr)
                        std::printf ("%s, %s latency, the phrase's notes:\n", c.name,
                                     lowLatency ? "low" : "normal");
                    const double worst = worstNoteCentre (phrase, stepHz, lowLatency, rules, phraseErrors);
                    std::printf ("%-12s %-6s %-6s | %6d %7.2f %7.2f %8d %8.2f | %8d %9.2f %8u\n", c.name,
                                 lowLatency ? "low" : "normal", rules ? "on" : "off", melodyErrors.valid,
                                 100.0 * melodyErrors.valid / std::max (1, melodyErrors.steady),
                                 100.0 * melodyErrors.gross / std::max (1, melodyErrors.valid),
                                 melodyErrors.octaveOrSub, melodyErrors.medianOthers(),
                                 phraseErrors.midNoteOctaveOrSub, worst, changes);
                }
            }
        }
        std::printf (
            "\nvalid: analyses with a valid output over sung windows (voiced%: their share of those "
            "windows); "
            "gross: more\nthan 50 cents off the truth;\noct/sub: of those, an octave above or 2 to 8 times "
            "the period; median: of the "
            "others;\nmid-note oct/sub: such errors of the engine's tracker in the middle of the phrase's "
            "notes;\nworst note c: worst note centre of the corrected phrase off its step; changed: "
            "analyses the rules changed.\npink: noise throughout, its power that far below the voice's "
            "while it sounds; breathy: aspiration about 18 dB\nbelow the voice, gated by the glottal "
            "cycle, over a soft source; breath 10 dB: the same, 10 dB below.\n\n");
        std::fflush (stdout);
    }
}
} // namespace

BENCHMARK (trackerInNoise)->Iterations (1)->Repetitions (1)->Unit (benchmark::kSecond);
