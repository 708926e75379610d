/*
 * Builds synthetic sung takes, corrects each with the Bayati run both live and with look-ahead
 * centres, and prints spectral figures for how much vibrato survives and how far note centres land
 * from their steps. longNotes and shortNotes produce a Take holding the audio plus each note's
 * steady stretch and step frequency, and measure reads those spans to compare input and output.
 * correct wires a PsolaShifter to BayatiRun, optionally fed centres found over the whole take.
 * naturalLookAhead runs everything once, also counting how often a note of a random melody is
 * split across found notes, and scoring ornaments by correlation and extent.
 */
#include "BayatiRun.h"
#include "LookAheadCentres.h"
#include "NaturalMeasure.h"
#include "NaturalTakes.h"
#include "TestSignals.h"
#include "VoiceWithTruth.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// The natural correction with look-ahead (the renderer's: centres found over whole notes of the whole take)
// beside the live one (causal centres), measured spectrally as the natural correction report measures: the
// phrase of 26 notes sung 20-45 cents off Bayati on D with a +-40 cent 6 Hz vibrato, its first note (after
// silence), the first cycle of every note, a phrase of short notes, and the ornaments. Runs once:
//
//     mirvane_engine_bench --benchmark_filter=naturalLookAhead
namespace LookAheadReport
{
constexpr double rate = 44100.0;
constexpr double vibratoHz = 6.0;

struct Take
{
    std::vector<float> samples;
    // Sample indices into samples: a start is the first sample after the glide and an end is one
    // past the note's last sample; stepHz is indexed alongside them, one entry per note.
    std::vector<std::size_t> starts, ends; ///< each note's steady stretch (after its glide)
    std::vector<double> stepHz;
};

/** The 26-note phrase, notes of 0.4-0.8 s. */
Take longNotes (double depthCents, double hz)
{
    VoiceWithTruth::Voice voice;
    // The voice is given the full swing, so a plus-or-minus depth of 40 cents becomes 80.
    voice.vibratoCents = 2.0 * depthCents;
    voice.vibratoHz = hz;
    Take t;
    // t.stepHz is handed to bayatiPhrase here so that measure can later read each note's step at
    // the same index as its start and end.
    const auto take = VoiceWithTruth::phrase (rate, NaturalTakes::bayatiPhrase (t.stepHz), 5, voice);
    t.samples = take.samples;
    for (const auto& n : take.notes)
    {
        t.starts.push_back (n.start);
        t.ends.push_back (n.end);
    }
    return t;
}

/** The same notes held 0.3 s each (60 ms of it a glide), after and before 0.3 s of silence. */
Take shortNotes (double depthCents, double hz)
{
    Take t;
    const auto sung = NaturalTakes::bayatiPhrase (t.stepHz);
    // The contour opens with 0.3 s of silence (13230 samples), so the first note follows silence
    // as the report's "first" column assumes.
    std::vector<float> contour ((std::size_t) (0.3 * rate), 0.0f);
    // At 44.1 kHz: 2646 samples of glide and 10584 held.
    const auto glide = (std::size_t) (0.06 * rate), held = (std::size_t) (0.24 * rate);
    double phase = 0.0, previous = std::log2 (sung.front());
    for (std::size_t k = 0; k < sung.size(); ++k)
    {
        const double to = std::log2 (sung[k]);
        const std::size_t g = k == 0 ? 0 : glide;
        for (std::size_t i = 0; i < g + held; ++i)
        {
            // Raised-cosine weight rising from 0 towards 1 across the glide (0.5 halfway through),
            // then 1 for the held part.
            const double w = i < g ? 0.5 - 0.5 * std::cos (M_PI * (double) i / (double) g) : 1.0;
            // Vibrato is added in octaves: 40 cents gives an amplitude of 0.0333 octave. phase is
            // never reset, so the vibrato runs on unbroken from note to note.
            const double octaves = previous + (to - previous) * w + depthCents / 1200.0 * std::sin (phase);
            phase += 2.0 * M_PI * hz / rate;
            contour.push_back ((float) std::exp2 (octaves));
            // Marks the first held sample; for the first note g is 0, so its start is its onset.
            if (i == g)
                t.starts.push_back (contour.size() - 1);
        }
        t.ends.push_back (contour.size());
        previous = to;
    }
    // Matching 0.3 s of silence after the last note.
    contour.insert (contour.end(), (std::size_t) (0.3 * rate), 0.0f);
    t.samples = TestSignals::sungContour (contour, rate, 5);
    return t;
}

struct Figures
{
    // worstDepth starts high so the first note's depth replaces it through min; the worst depth is
    // the smallest share kept, the worst centre the largest.
    double medianDepth = 0.0, worstDepth = 1e9;
    double medianCentre = 0.0, worstCentre = 0.0;
    double firstDepth = 0.0, firstCentre = 0.0; ///< the first note, after silence
};

double median (std::vector<double> v)
{
    // v is a copy, so reordering it leaves the caller's data alone. With an even count the upper
    // middle is taken unaveraged: for 26 notes, element 13 in sorted order.
    std::nth_element (v.begin(), v.begin() + (long) v.size() / 2, v.end());
    return v[v.size() / 2];
}

/** Where each note is measured: from `after` seconds into its steady stretch, whole cycles ending at least
    0.05 s before it does (at most `cycles` of them; at least one). */
Figures measure (const Take& take, const std::vector<float>& out, double hz, double after, double cycles)
{
    Figures f;
    std::vector<double> depths, centres;
    for (std::size_t k = 0; k < take.starts.size(); ++k)
    {
        // Worked case at 6 Hz with after 0.1: a steady stretch of 0.5 s leaves 22050 − 4410 − 2205
        // = 15435 samples of room, 2.1 cycles, floored to 2, so end = start + 14700.
        const std::size_t start = take.starts[k] + (std::size_t) (after * rate);
        const double room =
            std::floor ((double) (take.ends[k] - (std::size_t) (0.05 * rate) - start) / rate * hz);
        // At least one cycle even when the note leaves no room, and never more than cycles;
        // measuring whole cycles keeps part of the vibrato from being counted as centre.
        const double n = std::max (1.0, std::min (cycles, room));
        const std::size_t end = start + (std::size_t) (n / hz * rate);
        const auto in = NaturalMeasure::centsTrack (take.samples, rate, start, end, take.stepHz[k]);
        const auto corrected = NaturalMeasure::centsTrack (out, rate, start, end, take.stepHz[k]);
        // Ratio of spreads: 1.0 means all the sung vibrato was kept and 0 means it was flattened.
        const double depth = NaturalMeasure::spread (corrected) / NaturalMeasure::spread (in);
        // Absolute value, so a sharp and a flat centre weigh the same in the median and the worst.
        const double centre = std::abs (NaturalMeasure::mean (corrected));
        if (k == 0)
        {
            f.firstDepth = depth;
            f.firstCentre = centre;
        }
        depths.push_back (depth);
        centres.push_back (centre);
        f.worstDepth = std::min (f.worstDepth, depth);
        f.worstCentre = std::max (f.worstCentre, centre);
        // Setting MIRVANE_NATURAL_NOTES prints one line per note with the signed centres,
        // corrected and sung.
        if (std::getenv ("MIRVANE_NATURAL_NOTES") != nullptr)
            std::printf ("    note %2zu %7.1f Hz: depth %4.0f%% centre %6.2f (sung %6.2f)\n", k,
                         take.stepHz[k], 100.0 * depth, NaturalMeasure::mean (corrected),
                         NaturalMeasure::mean (in));
    }
    f.medianDepth = median (depths);
    f.medianCentre = median (centres);
    return f;
}

std::vector<float> correct (const std::vector<float>& samples, bool lowLatency, float natural, bool lookAhead)
{
    BayatiRun run;
    run.lowLatency = lowLatency;
    run.natural = natural;
    PsolaShifter shifter;
    // The shifter keeps only the address of centres, which lives until this function returns,
    // after run.correct has finished with it.
    const auto centres = lookAheadCentres (samples, rate, lowLatency);
    if (lookAhead)
        shifter.setCentreSource (&centres);
    return run.correct (samples, shifter);
}

void row (const char* what, const Figures& f)
{
    // Three depth figures (median, worst, first note) and then three centre figures, in the order
    // of the header printed in naturalLookAhead.
    std::printf ("  %-28s %5.0f%% %5.0f%% %5.0f%% | %6.2f %6.2f %6.2f\n", what, 100.0 * f.medianDepth,
                 100.0 * f.worstDepth, 100.0 * f.firstDepth, f.medianCentre, f.worstCentre, f.firstCentre);
}

void naturalLookAhead (benchmark::State& state)
{
    for (auto _ : state)
    {
        std::printf (
            "\nNatural correction with look-ahead (offline) beside the live one, Natural 100, 44.1 kHz, "
            "default speed (90: 5 ms), Bayati on D; pitch measured spectrally.\n");
        // Both takes are synthesised once and reused for the four pairings of latency and
        // look-ahead below.
        const auto phrase = longNotes (40.0, vibratoHz);
        const auto brief = shortNotes (40.0, vibratoHz);
        for (bool lowLatency : {false, true})
        {
            std::printf ("\n%s latency        %28s | %20s\n", lowLatency ? "low" : "normal",
                         "depth kept: median worst first", "centre c: median worst first");
            for (bool lookAhead : {false, true})
            {
                const auto out = correct (phrase.samples, lowLatency, 1.0f, lookAhead);
                const auto shortOut = correct (brief.samples, lowLatency, 1.0f, lookAhead);
                std::printf (" %s\n", lookAhead ? "look-ahead" : "live");
                // 1e9 cycles means as many whole cycles as fit; the second row takes the single
                // cycle right after the glide, and the short notes one cycle (7350 samples at 6
                // Hz) starting 0.02 s into the 0.24 s hold.
                row ("26 notes, middle", measure (phrase, out, vibratoHz, 0.1, 1e9));
                row ("26 notes, first cycle", measure (phrase, out, vibratoHz, 0.0, 1.0));
                row ("short notes (0.24 s held)", measure (brief, shortOut, vibratoHz, 0.02, 1.0));
            }
        }

        std::printf (
            "\nOther vibratos, Natural 100, normal latency (worst note of 26: depth kept, centre c):\n");
        struct Vibrato
        {
            double depthCents, hz;
        };
        // These extra vibratos are run only at normal latency and Natural 100, reporting the worst
        // of the 26 notes.
        for (const Vibrato v : {Vibrato{25.0, 5.0}, Vibrato{50.0, 6.0}, Vibrato{60.0, 7.0}})
        {
            const auto take = longNotes (v.depthCents, v.hz);
            std::printf ("  +-%2.0f c at %.0f Hz:", v.depthCents, v.hz);
            for (bool lookAhead : {false, true})
            {
                const auto f = measure (take, correct (take.samples, false, 1.0f, lookAhead), v.hz, 0.1, 1e9);
                std::printf ("  %s %4.0f%% %6.2f c", lookAhead ? "look-ahead" : "live", 100.0 * f.worstDepth,
                             f.worstCentre);
            }
            std::printf ("\n");
        }

        // The melody's glides settle exponentially (2 % of the interval left after 0.25 s), so a note's
        // written pitch is not the centre of what is sung over it: only whether a sung note is cut in two is
        // counted.
        std::printf (
            "\nNotes found in a random melody (60 s, notes of 0.2-0.8 s at any pitch from 110 to 520 Hz, "
            "joined by glides,\nphrases of seven): sung notes, notes found (glides and breaks between "
            "them count), sung notes cut in two:\n");
        for (const Vibrato v : {Vibrato{25.0, 5.0}, Vibrato{40.0, 6.0}, Vibrato{60.0, 7.0}})
        {
            VoiceWithTruth::Voice voice;
            voice.vibratoCents = 2.0 * v.depthCents;
            voice.vibratoHz = v.hz;
            const auto take = VoiceWithTruth::randomMelody (rate, 60.0, 3, voice);
            const auto centres = lookAheadCentres (take.samples, rate, false);
            // 0.003 s at 44.1 kHz rounds to a hop of 132 samples; the found notes' first and last
            // are compared in these hops.
            const double hop = std::lround (0.003 * rate);
            int split = 0;
            for (const auto& n : take.notes)
            {
                // The pieces found over the sung note's middle (30 ms in from either end).
                const int from = (int) (n.start / hop) + 10, to = (int) (n.end / hop) - 10;
                int pieces = 0;
                for (const auto& f : centres.notes())
                    pieces += std::min (to, f.last) - std::max (from, f.first) > 5 ? 1 : 0;
                // A sung note is counted as cut in two when two or more found notes cover its
                // middle.
                split += pieces > 1 ? 1 : 0;
            }
            std::printf ("  +-%2.0f c at %.0f Hz: %zu sung, %zu found, %d cut in two\n", v.depthCents, v.hz,
                         take.notes.size(), centres.notes().size(), split);
        }

        std::printf ("\nOrnaments (sung 10 c sharp, trills 8 Hz): contour correlation, depth kept\n");
        const NaturalTakes::Ornament ornaments[] = {
            NaturalTakes::trill (rate, 14, 16, 8.0, 1.0, 10.0),
            NaturalTakes::trill (rate, 0, 3, 8.0, 1.0, 10.0),
            NaturalTakes::mordent (rate, 0, 3, 10.0),
        };
        // Names pair by index with the ornaments above.
        const char* names[] = {"trill A-Bb", "trill D-Ehf", "mordent D"};
        // Eight rows in all (two latencies, two Natural settings, live or look-ahead), each
        // scoring the three ornaments.
        for (bool lowLatency : {false, true})
            for (float natural : {0.5f, 1.0f})
                for (bool lookAhead : {false, true})
                {
                    std::printf ("  %-6s %3.0f%% %-10s", lowLatency ? "low" : "normal", 100.0 * natural,
                                 lookAhead ? "look-ahead" : "live");
                    for (int k = 0; k < 3; ++k)
                    {
                        const auto& o = ornaments[k];
                        const auto out = correct (o.samples, lowLatency, natural, lookAhead);
                        const auto in =
                            NaturalMeasure::centsTrack (o.samples, rate, o.start, o.end, o.lowStepHz);
                        const auto got = NaturalMeasure::centsTrack (out, rate, o.start, o.end, o.lowStepHz);
                        // Correlation compares the shape of the corrected contour with the sung
                        // one; the extent ratio gives the share of the ornament's depth that
                        // survives.
                        std::printf ("  %s %5.3f %4.0f%%", names[k], NaturalMeasure::correlation (in, got),
                                     100.0 * NaturalMeasure::extent (got) / NaturalMeasure::extent (in));
                    }
                    std::printf ("\n");
                }
        std::printf (
            "\ndepth kept: spread of the corrected pitch around its trend as a share of the sung spread; "
            "centre: mean corrected\npitch off the note's step; both over whole cycles of the vibrato: "
            "middle = from 0.1 s after the glide to\n0.05 s before the note ends; first cycle = the "
            "cycle right after the glide (the first note: from its onset).\n\n");
        std::fflush (stdout);
    }
}
} // namespace LookAheadReport

// A single iteration and repetition, so the report is printed only once per run.
BENCHMARK (LookAheadReport::naturalLookAhead)->Iterations (1)->Repetitions (1)->Unit (benchmark::kSecond);
