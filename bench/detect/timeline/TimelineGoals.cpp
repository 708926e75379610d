// The timeline against its goals, on synthetic takes generated here (never on the tests' fixtures):
// - modulating takes (Bayati > Saba > Bayati, Rast > Nahawand > Rast, Hijaz > Rast, Sikah > Huzam,
//   Nahawand > Hijaz; sections of 20-60 s), each under one condition of real performances in turn
//   (plain, phrases resting on the dominant, continuous ornaments, regional intonation, a male range,
//   all at once): the share of voiced time labelled with the right step set (and with the right
//   maqam and tonic), how far each change is found from the true one, and after mirvane-render
//   --maqam follow the share of steady notes whose output (measured spectrally, independently of the
//   engine) lands on a step of its own section's scale, against --maqam auto (one maqam for the take);
// - single-maqam takes (every family, 60-240 s): the share of voiced time within the annotated family
//   and the false modulations per 10 minutes;
// - live Follow on both (FollowRun: the processor's decisions on the same analyses, the first section's
//   maqam applied at the start): its switches per 10 minutes, the wrong ones (to a step set that is not
//   the sounding section's), its delay after each true modulation and the share of voiced time it
//   corrects with the right step set;
// - the cost of the timeline against whole-take detection, timed in the same run.
// Usage: mirvane_timeline_goals [--takes N] [--single N] [--seed N] [--threads N] [--no-render]
//        [--write DIR] [--verbose]

#include "CatalogueTakes.h"
#include "DetectFile.h"
#include "FollowRun.h"
#include "ModulatingTakes.h"
#include "PitchMeasure.h"
#include "RenderCommand.h"
#include "core/Maqamat.h"
#include "core/detect/DetectCatalogue.h"
#include "engine/detect/TrackedDetection.h"
#include "engine/detect/timeline/MaqamTimeline.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include "../ParallelFor.h"
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Every take is synthesised, rendered and written at this sample rate.
constexpr double rate = 44100.0;
bool verbose = false;

const char* const conditions[] = {"plain",      "dominant-resting", "ornaments", "regional intonation",
                                  "male range", "all at once"};
// Must match the size of conditions; take index modulo this count picks the condition, so
// consecutive takes cycle through all six.
constexpr int numConditions = 6;

struct Modulation
{
    const char* name;
    std::vector<const char*> maqamat;
    std::vector<double> tonicShiftCents; // each section's tonic above the first's
};

// Built once; each maqamat list pairs index for index with tonicShiftCents.
const std::vector<Modulation>& modulations()
{
    static const std::vector<Modulation> list = {
        {"Bayati > Saba > Bayati", {"Bayati", "Saba", "Bayati"}, {0, 0, 0}},
        {"Rast > Nahawand > Rast", {"Rast", "Nahawand", "Rast"}, {0, 0, 0}},
        {"Hijaz > Rast", {"Hijaz", "Rast"}, {0, 500}},
        {"Sikah > Huzam", {"Sikah", "Sikah Huzam"}, {0, 0}},
        {"Nahawand > Hijaz", {"Nahawand", "Hijaz"}, {0, 700}},
    };
    return list;
}

// One true section of a take: its catalogue entry, its tonic and the pitch classes its sung
// degrees aim at.
struct Section
{
    int entry = 0;
    double tonicHz = 0.0;
    double start = 0.0, end = 0.0;
    std::vector<double> pitchClasses; // the scale's degrees, cents above C (A440 grid), as aimed
};

struct Take
{
    std::string label;
    int condition = 0;
    std::vector<MaqamTakes::Spec> specs;
    std::vector<Section> truth;
    // Seeds the rendered voice apart from the contour's own seeds.
    std::uint32_t voiceSeed = 1;
};

// Condition 5 sets everything the single conditions 1-3 set; conditions 0 and 4 change nothing
// here, the male range being chosen in the take builders.
void applyCondition (MaqamTakes::Spec& s, int condition, std::mt19937& rng)
{
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    const bool all = condition == 5;
    if (condition == 1 || all)
        s.dominantResting = true;
    if (condition == 2 || all)
        s.ornamentShare = 0.4;
    if (condition == 3 || all)
    {
        // A region's neutral steps: anywhere 130-170 c above the note below (+-20 c), drawn per take.
        s.neutralSpreadLowCents = -20.0;
        s.neutralSpreadHighCents = 20.0;
    }
    (void) uni;
    (void) rng;
}

double pitchClassOf (double hz)
{
    const double c = std::fmod (1200.0 * std::log2 (hz / Detect::c0Hz), 1200.0);
    return c < 0.0 ? c + 1200.0 : c;
}

Take modulatingTake (const Modulation& m, int index, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    Take t;
    t.condition = index % numConditions;
    t.label = std::string (m.name) + " / " + conditions[t.condition];
    // Unsigned arithmetic, so the product wraps modulo 2^32 rather than overflowing.
    t.voiceSeed = seed * 31u + 7u;
    const bool male = t.condition == 4 || t.condition == 5;
    // The first tonic log-uniform in the range sung, off the A440 grid; later ones relative to it.
    const double lo = male ? 90.0 : 130.0, hi = male ? 150.0 : 330.0;
    // For 130-330 Hz and a draw of 0.5, the tonic is 130 times the square root of 330/130, about
    // 207 Hz.
    const double firstHz = lo * std::pow (hi / lo, uni (rng));
    double start = 0.0;
    for (size_t i = 0; i < m.maqamat.size(); ++i)
    {
        double tonicHz = firstHz * std::exp2 (m.tonicShiftCents[i] / 1200.0);
        // A first tonic of 300 Hz shifted 700 cents gives 449.5 Hz, above 1.2 times 330, so it
        // drops an octave to about 225 Hz.
        if (tonicHz > hi * 1.2)
            tonicHz /= 2.0;
        // Each section lasts 20-60 s and gets its own seed, 101 apart per section.
        auto spec = CatalogueTakes::spec (m.maqamat[i], tonicHz, 20.0 + 40.0 * uni (rng),
                                          seed + 101u * (std::uint32_t) i);
        applyCondition (spec, t.condition, rng);
        t.specs.push_back (spec);
        Section s;
        s.entry = maqamIndexOf (m.maqamat[i]);
        s.tonicHz = tonicHz;
        // Each degree becomes an absolute pitch class: the tonic's class plus the degree's
        // distance from the spec's tonic; the 2400 keeps fmod's argument positive.
        for (double d : spec.degreeCents)
            s.pitchClasses.push_back (
                std::fmod (pitchClassOf (tonicHz) + d - spec.tonicCents + 2400.0, 1200.0));
        t.truth.push_back (s);
    }
    (void) start;
    return t;
}

Take singleTake (int index, std::uint32_t seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    Take t;
    t.condition = index % numConditions;
    // Draws uniformly among entries 0-54.
    const int entry = (int) (uni (rng) * 55.0) % 55; // every entry but the chromatic scale
    t.label = std::string (kMaqamat[(size_t) entry].nameEn) + " / " + conditions[t.condition];
    t.voiceSeed = seed * 31u + 7u;
    const bool male = t.condition == 4 || t.condition == 5;
    const double lo = male ? 90.0 : 130.0, hi = male ? 150.0 : 330.0;
    const double tonicHz = lo * std::pow (hi / lo, uni (rng));
    auto spec =
        CatalogueTakes::spec (kMaqamat[(size_t) entry].nameEn, tonicHz, 60.0 + 180.0 * uni (rng), seed);
    applyCondition (spec, t.condition, rng);
    t.specs.push_back (spec);
    Section s;
    s.entry = entry;
    s.tonicHz = tonicHz;
    for (double d : spec.degreeCents)
        s.pitchClasses.push_back (std::fmod (pitchClassOf (tonicHz) + d - spec.tonicCents + 2400.0, 1200.0));
    t.truth.push_back (s);
    return t;
}

/** The candidate's steps as pitch classes (cents above C, A440 grid). */
std::vector<double> pitchClassesOf (const Detect::Candidate& c)
{
    std::vector<double> out;
    // The root in cents on the A440 grid: root 2 at 440 Hz gives 200 c, and enabled step k sits
    // 50k cents above that.
    const double rootCents = 100.0 * c.root + 1200.0 * std::log2 (c.tuningHz / 440.0);
    for (int k = 0; k < Detect::numSteps; ++k)
        if (c.stepEnabled[k])
            out.push_back (std::fmod (rootCents + 50.0 * k + 2400.0, 1200.0));
    return out;
}

/** The same steps, each within 25 cents of one of the truth's. */
bool sameSet (const std::vector<double>& truth, const std::vector<double>& got)
{
    // Equal counts plus every truth step matched means a step set that differs by an extra or a
    // missing degree always fails.
    if (truth.size() != got.size())
        return false;
    for (double t : truth)
        if (std::none_of (got.begin(), got.end(),
                          [t] (double g) { return std::abs (std::remainder (g - t, 1200.0)) <= 25.0; }))
            return false;
    return true;
}

bool holdsEntry (const Detect::Candidate& c, int entry)
{
    // True only when the exact entry is among the candidate's entries.
    return std::find (c.entries, c.entries + c.numEntries, entry) != c.entries + c.numEntries;
}

bool inFamily (const Detect::Candidate& c, int entry)
{
    // Compares family names as strings, so any entry of the same family counts.
    for (int i = 0; i < c.numEntries; ++i)
        if (std::strcmp (kMaqamat[(size_t) c.entries[i]].familyEn, kMaqamat[(size_t) entry].familyEn) == 0)
            return true;
    return false;
}

/** The maqam of a true section as the singer would apply it: its entry on the root below its tonic. */
Detect::Candidate appliedOf (const Section& truth, double tonicAboveRootCents)
{
    Detect::Candidate c;
    c.entries[0] = truth.entry;
    c.numEntries = 1;
    const auto pattern = stepPattern (kMaqamat[(size_t) truth.entry]);
    for (int k = 0; k < Detect::numSteps; ++k)
        c.stepEnabled[k] = pattern[(size_t) k];
    // The root is the tonic's cents above c0Hz minus the tonic's offset above the root in the
    // spec.
    const double rootCents = 1200.0 * std::log2 (truth.tonicHz / Detect::c0Hz) - tonicAboveRootCents;
    // The nearest semitone becomes the root; the rest, within 50 cents, becomes tuning: a
    // remainder of +30 c gives 440 times 2^(30/1200), about 447.7 Hz.
    const double semitone = std::round (rootCents / 100.0);
    // Adding 12 before the second modulo keeps a negative semitone count in 0-11.
    c.root = (((int) semitone % 12) + 12) % 12;
    c.tuningHz = 440.0 * std::exp2 ((rootCents - 100.0 * semitone) / 1200.0);
    c.tonicCents = pitchClassOf (truth.tonicHz);
    return c;
}

// One take's measures, filled by run and runFollow and summed by the reports; seconds fields are
// voiced time counted per analysis.
struct Outcome
{
    bool answered = false;
    double voiced = 0.0, setRight = 0.0, strictRight = 0.0, familyRight = 0.0; // seconds
    int sections = 0;
    std::vector<double> changeErrors; // per true change: distance to the nearest found one
    int spurious = 0;                 // found changes more than 3 s from every true one
    double seconds = 0.0;
    double wholeCpu = 0.0, timelineCpu = 0.0; // seconds: detection alone, detection with the timeline
    // After rendering: steady windows on their own section's steps, with follow and with auto.
    int windows = 0, followOn = 0, autoOn = 0;
    // Live Follow: its switches, those to a step set other than the sounding section's, the delay after
    // each true change to a switch onto the new section's steps (negative: none in that section), the
    // voiced seconds it had the right steps on, and the shortest time between two switches.
    int switches = 0, wrongSwitches = 0;
    std::vector<double> switchDelays;
    // shortestGap stays 1.0e9 until a take has two switches; the Follow report treats that as no
    // gap.
    double liveVoiced = 0.0, liveSetRight = 0.0, shortestGap = 1.0e9;
    std::string detail;
};

// POSIX CPU time of the calling thread, so takes running on other threads do not inflate each
// other's cost.
double cpuSeconds()
{
    timespec ts{};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &ts);
    return (double) ts.tv_sec + 1.0e-9 * (double) ts.tv_nsec;
}

bool writeWav (const juce::File& file, const std::vector<float>& audio)
{
    juce::WavAudioFormat wav;
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    // Mono, 24-bit; the writer takes the stream over only once created, so the stream is released
    // only after the null check.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), rate, 1, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    const float* channels[1] = {audio.data()};
    return writer->writeFromFloatArrays (channels, 1, (int) audio.size());
}

// Reads channel 0 only; an unreadable file gives an empty vector, which onOwnSteps then scores as
// zero windows.
std::vector<float> readWav (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> buffer (1, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, (int) reader->lengthInSamples, 0, true, false);
    return {buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples()};
}

/** Steady windows of the output on a degree of their own section (within 25 cents). */
int onOwnSteps (const std::vector<float>& output, const ModulatingTakes::Take& contour, const Take& take,
                int& windows)
{
    // 2048 samples, about 46 ms at 44100 Hz, stepped without overlap.
    constexpr size_t window = 2048;
    int on = 0;
    windows = 0;
    // Stops at the shorter of the output and the contour, so a rendering of a different length is
    // scored only where both exist.
    for (size_t start = 0; start + window <= output.size() && start + window <= contour.hz.size();
         start += window)
    {
        float lo = 1.0e9f, hi = 0.0f;
        for (size_t i = start; i < start + window; ++i)
        {
            lo = std::min (lo, contour.hz[i]);
            hi = std::max (hi, contour.hz[i]);
        }
        // A window whose sung pitch spans over 100 cents is skipped, as is any window holding a
        // rest.
        if (lo <= 0.0f || 1200.0 * std::log2 (hi / lo) > 100.0)
            continue; // a rest, a glide or a wide ornament: no single pitch to land
        // The window's centre picks the true section it is scored against.
        const double t = (double) (start + window / 2) / rate;
        size_t s = 0;
        while (s + 1 < take.truth.size() && t >= contour.startSeconds[s + 1])
            ++s;
        const double sung = 0.5 * (lo + hi);
        // Searches within 0.3 octave of the sung midpoint: at 200 Hz, about 162-246 Hz.
        const double hz = PitchMeasure::peakHz (output.data() + start, window, rate, sung * std::exp2 (-0.3),
                                                sung * std::exp2 (0.3));
        // No peak found: the window counts neither as scored nor as on a step.
        if (hz <= 0.0)
            continue;
        ++windows;
        const double pc = pitchClassOf (hz);
        const auto& degrees = take.truth[s].pitchClasses;
        if (std::any_of (degrees.begin(), degrees.end(),
                         [pc] (double d) { return std::abs (std::remainder (pc - d, 1200.0)) <= 25.0; }))
            ++on;
    }
    return on;
}

/** Live Follow over the take's analyses, the first true section's maqam applied at the start. */
void runFollow (const Take& take, const ModulatingTakes::Take& contour, const std::vector<float>& analyses,
                double perSecond, Outcome& o)
{
    const auto& entries = DetectCatalogue::entries();
    FollowRun follow;
    // Follow starts on the first true section's maqam, as a singer who chose it would.
    follow.prepare (entries.data(), (int) entries.size(), perSecond,
                    appliedOf (take.truth[0], take.specs[0].tonicCents));
    auto sectionAt = [&] (double t)
    {
        size_t s = 0;
        while (s + 1 < take.truth.size() && t >= contour.startSeconds[s + 1])
            ++s;
        return s;
    };
    size_t switchesSeen = 0, sectionSeen = 0;
    bool right = true; // the applied steps are the sounding section's
    // analyses holds interleaved pairs, pitch then confidence, so each step consumes one analysis.
    for (size_t i = 0; i + 1 < analyses.size(); i += 2)
    {
        follow.push (analyses[i], analyses[i + 1]);
        // The time just after this analysis, which is when any switch it triggered took effect.
        const double t = (double) (i / 2 + 1) / perSecond;
        const size_t s = sectionAt (t);
        // The set comparison is rerun only when a switch happened or the true section changed;
        // otherwise the last answer holds.
        if (follow.switches().size() != switchesSeen || s != sectionSeen)
        {
            switchesSeen = follow.switches().size();
            sectionSeen = s;
            right = sameSet (take.truth[s].pitchClasses, pitchClassesOf (follow.applied()));
        }
        // Voicing is read from the contour at that sample, not from the tracker's pitch.
        const size_t sample = (size_t) (t * rate);
        if (sample < contour.hz.size() && contour.hz[sample] > 0.0f)
        {
            o.liveVoiced += 1.0 / perSecond;
            o.liveSetRight += right ? 1.0 / perSecond : 0.0;
        }
    }
    const auto& made = follow.switches();
    o.switches = (int) made.size();
    for (size_t i = 0; i < made.size(); ++i)
    {
        if (i > 0)
            o.shortestGap = std::min (o.shortestGap, made[i].seconds - made[i - 1].seconds);
        // A switch is wrong when its steps differ from those of the section sounding at the moment
        // it was made.
        if (!sameSet (take.truth[sectionAt (made[i].seconds)].pitchClasses, pitchClassesOf (made[i].to)))
            ++o.wrongSwitches;
    }
    // For each true change, the first switch at or after it, still inside that section, onto its
    // step set gives the delay; none leaves -1.
    for (size_t s = 1; s < take.truth.size(); ++s)
    {
        double delay = -1.0;
        for (const auto& m : made)
            if (m.seconds >= contour.startSeconds[s] && sectionAt (m.seconds) == s &&
                sameSet (take.truth[s].pitchClasses, pitchClassesOf (m.to)))
            {
                delay = m.seconds - contour.startSeconds[s];
                break;
            }
        o.switchDelays.push_back (delay);
    }
}

// Synthesises the take, times detection with and without the timeline, replays Follow, then scores
// the timeline against the truth and optionally renders both modes for a spectral check.
Outcome run (const Take& take, bool render, const juce::File& writeDir, int index)
{
    Outcome o;
    const auto contour = ModulatingTakes::contour (take.specs);
    const auto audio = ModulatingTakes::render (contour, rate, take.voiceSeed);
    o.seconds = contour.seconds;
    const auto& entries = DetectCatalogue::entries();

    // The cost: whole-take detection alone, then with the timeline listening, on this thread.
    double t0 = cpuSeconds();
    {
        TrackedDetection alone;
        alone.prepare (entries.data(), (int) entries.size(), rate);
        alone.push (audio.data(), (int) audio.size());
        alone.finish();
    }
    double t1 = cpuSeconds();
    TrackedDetection detection;
    MaqamTimeline timeline;
    detection.prepare (entries.data(), (int) entries.size(), rate);
    // The timeline counts time in analyses, one per hop of the detector.
    timeline.prepare (entries.data(), (int) entries.size(), rate / detection.hopSamples());
    std::vector<float> analyses; // hz and confidence, for Follow after the timing
    analyses.reserve ((size_t) (2.0 * contour.seconds * rate / detection.hopSamples()) + 16);
    // Each analysis reaches the timeline during detection and is also stored for the Follow
    // replay, which runs outside the timed span.
    detection.onAnalysis = [&] (double hz, double c)
    {
        timeline.push (hz, c);
        analyses.push_back ((float) hz);
        analyses.push_back ((float) c);
    };
    detection.push (audio.data(), (int) audio.size());
    const auto whole = detection.finish();
    // With no whole-take candidate the timeline is never finished, and the take is scored as
    // unanswered below.
    if (whole.numCandidates > 0)
        timeline.finish (whole);
    double t2 = cpuSeconds();
    o.wholeCpu = t1 - t0;
    o.timelineCpu = t2 - t1;
    // Follow runs before the early return, so its measures exist even for takes the timeline left
    // unanswered.
    runFollow (take, contour, analyses, rate / detection.hopSamples(), o);
    if (whole.numCandidates == 0 || timeline.sections().empty())
        return o;
    o.answered = true;
    const auto& sections = timeline.sections();
    o.sections = (int) sections.size();

    // Voiced time, analysis by analysis (every hop of the contour).
    const int hop = detection.hopSamples();
    const double perSecond = rate / hop;
    // Steps by hop from sample 0, so each voiced analysis adds one hop's worth of seconds.
    for (size_t i = 0; i < contour.hz.size(); i += (size_t) hop)
    {
        if (contour.hz[i] <= 0.0f)
            continue;
        const double t = (double) i / rate;
        size_t s = 0;
        while (s + 1 < take.truth.size() && t >= contour.startSeconds[s + 1])
            ++s;
        size_t at = 0;
        // The found section is the last one starting at or before t; the first is used before any
        // change.
        while (at + 1 < sections.size() && t >= sections[at + 1].startSeconds)
            ++at;
        const auto& c = sections[at].candidate;
        const auto& truth = take.truth[s];
        o.voiced += 1.0 / perSecond;
        if (sameSet (truth.pitchClasses, pitchClassesOf (c)))
            o.setRight += 1.0 / perSecond;
        // Strict also asks for the tonic within 25 cents, on top of holding the true entry.
        if (holdsEntry (c, truth.entry) &&
            std::abs (std::remainder (c.tonicCents - pitchClassOf (truth.tonicHz), 1200.0)) <= 25.0)
            o.strictRight += 1.0 / perSecond;
        if (inFamily (c, truth.entry))
            o.familyRight += 1.0 / perSecond;
    }
    std::vector<double> found;
    // Every section after the first marks one found change.
    for (size_t i = 1; i < sections.size(); ++i)
        found.push_back (sections[i].startSeconds);
    for (size_t s = 1; s < contour.startSeconds.size(); ++s)
    {
        // With no found change the error stays 1.0e9, never within 3 s; the report caps the median
        // at 99.9.
        double best = 1.0e9;
        for (double f : found)
            best = std::min (best, std::abs (f - contour.startSeconds[s]));
        o.changeErrors.push_back (best);
    }
    // A found change more than 3 s from every true change counts as spurious.
    for (double f : found)
        if (std::none_of (contour.startSeconds.begin() + 1, contour.startSeconds.end(),
                          [f] (double s) { return std::abs (f - s) <= 3.0; }))
            ++o.spurious;
    if (verbose)
    {
        std::ostringstream d;
        for (const auto& s : sections)
            d << " [" << (int) s.startSeconds << "-" << (int) s.endSeconds << " "
              << kMaqamat[(size_t) s.candidate.entries[0]].nameEn << " " << s.candidate.root << "]";
        d << " truth:";
        for (size_t s = 0; s < take.truth.size(); ++s)
            d << " " << (int) contour.startSeconds[s] << " " << kMaqamat[(size_t) take.truth[s].entry].nameEn;
        o.detail = d.str();
    }

    if (render)
    {
        // Without --write, a fresh temporary directory per take keeps parallel takes from sharing
        // files, and is deleted afterwards.
        const auto dir = writeDir != juce::File()
                             ? writeDir
                             : juce::File::getSpecialLocation (juce::File::tempDirectory)
                                   .getChildFile ("mirvane-timeline-goals-" + juce::Uuid().toString());
        dir.createDirectory();
        const auto in = dir.getChildFile ("take" + juce::String (index) + ".wav");
        const auto follow = dir.getChildFile ("take" + juce::String (index) + "-follow.wav");
        const auto autoOut = dir.getChildFile ("take" + juce::String (index) + "-auto.wav");
        writeWav (in, audio);
        std::ostringstream out, err;
        juce::StringArray followArgs{"-q", "--maqam", "follow"};
        // A plot is asked for only when files are kept.
        if (writeDir != juce::File())
            followArgs.addArray (juce::StringArray{
                "--plot", dir.getChildFile ("take" + juce::String (index) + ".png").getFullPathName()});
        followArgs.addArray (juce::StringArray{in.getFullPathName(), follow.getFullPathName()});
        const int a = RenderCommand::run (followArgs, {out, err});
        // Auto renders one maqam for the take, with no confidence threshold, as the peer to
        // Follow.
        const int b = RenderCommand::run ({"-q", "--maqam", "auto", "--min-confidence", "0",
                                           in.getFullPathName(), autoOut.getFullPathName()},
                                          {out, err});
        // Only the follow rendering's window count is stored; the report divides both follow and
        // auto counts by it.
        if (a == 0)
            o.followOn = onOwnSteps (readWav (follow), contour, take, o.windows);
        int windows = 0;
        if (b == 0)
            o.autoOn = onOwnSteps (readWav (autoOut), contour, take, windows);
        if (a != 0 || b != 0)
            std::fprintf (stderr, "render failed (%d, %d): %s\n", a, b, err.str().c_str());
        if (writeDir == juce::File())
            dir.deleteRecursively();
    }
    return o;
}

std::vector<Outcome> runAll (const std::vector<Take>& takes, int threads, bool render, const juce::File& dir)
{
    std::vector<Outcome> out (takes.size());
    // Each call writes only its own slot of out, so parallel takes share nothing mutable but the
    // read-only inputs.
    parallelFor (takes.size(), threads, [&] (size_t i) { out[i] = run (takes[i], render, dir, (int) i); });
    return out;
}

double percent (double a, double b)
{
    // An empty denominator reports 0 rather than dividing by zero.
    return b > 0.0 ? 100.0 * a / b : 0.0;
}

double median (std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort (v.begin(), v.end());
    // The upper middle for even sizes: 1, 2, 3, 4 gives 3.
    return v[v.size() / 2];
}

void reportModulating (const std::vector<Take>& takes, const std::vector<Outcome>& outcomes, bool render)
{
    std::printf ("\nModulating takes (%zu)\n", takes.size());
    std::printf ("%-44s %6s %8s %8s %8s %9s %9s %8s %8s %8s\n", "set", "takes", "set ok", "strict", "family",
                 "found<=3s", "median s", "spurious", "follow", "auto");
    // pick selects the takes a row covers; the columns sum over them rather than averaging per
    // take, so longer takes weigh more.
    auto line = [&] (const std::string& name, auto pick)
    {
        double voiced = 0, setRight = 0, strict = 0, family = 0;
        std::vector<double> errors;
        int spurious = 0, n = 0, windows = 0, followOn = 0, autoOn = 0;
        for (size_t i = 0; i < takes.size(); ++i)
        {
            if (!pick (takes[i]))
                continue;
            const auto& o = outcomes[i];
            ++n;
            voiced += o.voiced;
            setRight += o.setRight;
            strict += o.strictRight;
            family += o.familyRight;
            errors.insert (errors.end(), o.changeErrors.begin(), o.changeErrors.end());
            spurious += o.spurious;
            windows += o.windows;
            followOn += o.followOn;
            autoOn += o.autoOn;
        }
        const auto within = std::count_if (errors.begin(), errors.end(), [] (double e) { return e <= 3.0; });
        std::printf ("%-44s %6d %7.1f%% %7.1f%% %7.1f%% %8.1f%% %9.1f %8d", name.c_str(), n,
                     percent (setRight, voiced), percent (strict, voiced), percent (family, voiced),
                     percent ((double) within, (double) errors.size()), std::min (99.9, median (errors)),
                     spurious);
        if (render)
            std::printf (" %7.1f%% %7.1f%%", percent (followOn, windows), percent (autoOn, windows));
        std::printf ("\n");
    };
    line ("all", [] (const Take&) { return true; });
    for (const auto& m : modulations())
        line (std::string ("  ") + m.name, [&] (const Take& t) { return t.label.rfind (m.name, 0) == 0; });
    for (int c = 0; c < numConditions; ++c)
        line (std::string ("  ") + conditions[c], [c] (const Take& t) { return t.condition == c; });
}

void reportSingle (const std::vector<Take>& takes, const std::vector<Outcome>& outcomes)
{
    std::printf ("\nSingle-maqam takes (%zu)\n", takes.size());
    std::printf ("%-24s %6s %8s %10s %12s %14s\n", "condition", "takes", "minutes", "in family",
                 "modulations", "per 10 min");
    auto line = [&] (const std::string& name, auto pick)
    {
        double voiced = 0, family = 0, seconds = 0;
        int n = 0, changes = 0;
        for (size_t i = 0; i < takes.size(); ++i)
        {
            if (!pick (takes[i]))
                continue;
            const auto& o = outcomes[i];
            ++n;
            voiced += o.voiced;
            family += o.familyRight;
            seconds += o.seconds;
            // A take with k sections has k - 1 changes; an unanswered take has 0 sections and adds
            // none.
            changes += std::max (0, o.sections - 1);
        }
        std::printf ("%-24s %6d %8.1f %9.1f%% %12d %14.2f\n", name.c_str(), n, seconds / 60.0,
                     percent (family, voiced), changes, seconds > 0.0 ? changes * 600.0 / seconds : 0.0);
    };
    line ("all", [] (const Take&) { return true; });
    for (int c = 0; c < numConditions; ++c)
        line (std::string ("  ") + conditions[c], [c] (const Take& t) { return t.condition == c; });
}
void reportFollow (const char* title, const std::vector<Take>& takes, const std::vector<Outcome>& outcomes,
                   bool byModulation)
{
    std::printf ("\nLive Follow on the %s (the first section's maqam applied at the start)\n", title);
    std::printf ("%-44s %6s %8s %10s %10s %9s %9s %9s %8s %8s\n", "set", "takes", "minutes", "switches",
                 "per 10 min", "wrong", "followed", "median s", "max s", "set ok");
    auto line = [&] (const std::string& name, auto pick)
    {
        // gap starts at 1.0e9 so a row with no pair of switches prints no shortest gap.
        double seconds = 0, voiced = 0, right = 0, gap = 1.0e9;
        int n = 0, switches = 0, wrong = 0, changes = 0;
        std::vector<double> delays;
        for (size_t i = 0; i < takes.size(); ++i)
        {
            if (!pick (takes[i]))
                continue;
            const auto& o = outcomes[i];
            ++n;
            seconds += o.seconds;
            voiced += o.liveVoiced;
            right += o.liveSetRight;
            switches += o.switches;
            wrong += o.wrongSwitches;
            gap = std::min (gap, o.shortestGap);
            for (double d : o.switchDelays)
            {
                ++changes;
                // A change with no matching switch counts in changes but adds no delay, so
                // followed reads as delays found out of changes.
                if (d >= 0.0)
                    delays.push_back (d);
            }
        }
        std::printf ("%-44s %6d %8.1f %10d %10.2f %9d", name.c_str(), n, seconds / 60.0, switches,
                     seconds > 0.0 ? switches * 600.0 / seconds : 0.0, wrong);
        if (changes > 0)
            std::printf (" %4zu / %-3d %9.1f %8.1f", delays.size(), changes, median (delays),
                         delays.empty() ? 0.0 : *std::max_element (delays.begin(), delays.end()));
        else
            std::printf (" %9s %9s %8s", "-", "-", "-");
        std::printf (" %7.1f%%", percent (right, voiced));
        if (gap < 1.0e9)
            std::printf ("  (shortest gap %.1f s)", gap);
        std::printf ("\n");
    };
    line ("all", [] (const Take&) { return true; });
    if (byModulation)
        for (const auto& m : modulations())
            line (std::string ("  ") + m.name,
                  [&] (const Take& t) { return t.label.rfind (m.name, 0) == 0; });
    for (int c = 0; c < numConditions; ++c)
        line (std::string ("  ") + conditions[c], [c] (const Take& t) { return t.condition == c; });
}
} // namespace

int main (int argc, char** argv)
{
    // Defaults: 6 takes per modulation, 24 single-maqam takes, 3 threads.
    int perModulation = 6, single = 24, threads = 3;
    std::uint32_t seed = 20261217;
    bool render = true;
    juce::File writeDir;
    for (int i = 1; i < argc; ++i)
    {
        const std::string a = argv[i];
        // A flag given last, with no value, yields an empty string; std::stoi and std::stoul throw
        // on it.
        auto next = [&] { return i + 1 < argc ? std::string (argv[++i]) : std::string(); };
        if (a == "--takes")
            perModulation = std::max (0, std::stoi (next()));
        else if (a == "--single")
            single = std::max (0, std::stoi (next()));
        else if (a == "--seed")
            seed = (std::uint32_t) std::stoul (next());
        else if (a == "--threads")
            threads = std::max (1, std::stoi (next()));
        else if (a == "--no-render")
            render = false;
        else if (a == "--write")
            writeDir = juce::File::getCurrentWorkingDirectory().getChildFile (next());
        else if (a == "--verbose")
            verbose = true;
        else
        {
            std::fprintf (stderr,
                          "usage: mirvane_timeline_goals [--takes N] [--single N] [--seed N] [--threads N] "
                          "[--no-render] [--write DIR] [--verbose]\n");
            return 2;
        }
    }
    if (writeDir != juce::File())
        writeDir.createDirectory();

    std::vector<Take> modulating, plain;
    for (const auto& m : modulations())
        for (int i = 0; i < perModulation; ++i)
            modulating.push_back (
                modulatingTake (m, i, seed + 1000u * (std::uint32_t) modulating.size() + 1u));
    for (int i = 0; i < single; ++i)
        plain.push_back (singleTake (i, seed + 7919u * (std::uint32_t) i + 3u));

    const auto m = runAll (modulating, threads, render, writeDir);
    // Single-maqam takes are never rendered, so their render columns are not reported.
    const auto s = runAll (plain, threads, false, writeDir);
    reportModulating (modulating, m, render);
    reportSingle (plain, s);
    reportFollow ("modulating takes", modulating, m, true);
    reportFollow ("single-maqam takes", plain, s, false);

    double whole = 0, withTimeline = 0, audio = 0;
    for (const auto* list : {&m, &s})
        for (const auto& o : *list)
        {
            whole += o.wholeCpu;
            withTimeline += o.timelineCpu;
            audio += o.seconds;
        }
    // Cost as CPU seconds per second of audio over all takes, and the timeline's overhead as the
    // ratio of the two; the floor on whole avoids dividing by zero.
    std::printf ("\nCost (CPU, same run): whole-take detection %.4f of real time, with the timeline %.4f: "
                 "ratio %.2f\n",
                 whole / audio, withTimeline / audio, withTimeline / std::max (whole, 1.0e-9));
    if (verbose)
    {
        // Per-take detail is filled only for answered takes under --verbose, so others print an
        // empty tail.
        for (size_t i = 0; i < modulating.size(); ++i)
            std::printf ("%s:%s\n", modulating[i].label.c_str(), m[i].detail.c_str());
        for (size_t i = 0; i < plain.size(); ++i)
            std::printf ("%s:%s\n", plain[i].label.c_str(), s[i].detail.c_str());
    }
    return 0;
}
