/*
 * Generates a deterministic synthetic maqam take: a seeded random melody over the scale becomes a
 * per-sample pitch contour, and render turns that contour into audio with an optional drone,
 * doubling line and noise. pitchLadder lays out the sung pitches (each degree moved by
 * degreeShifts) in sorted order. phrases walks that ladder by index: first a phrase that presents
 * the scale, then random phrases that end in cadences, until the length is reached. contour sings
 * each note with a glide, vibrato or an ornament and slow drift, and puts a rest after each
 * phrase. phrases and contour share one generator seeded by spec.seed, so one spec always yields
 * one take.
 */
#include "MaqamTakes.h"
#include "TestSignals.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace MaqamTakes
{
namespace
{
// One note of a phrase: its pitch in cents relative to the tonic (shifts included) and its length.
struct Note
{
    double cents; // above the tonic
    double seconds;
};

/** Each degree's shift from its nominal place: the take's neutral shift, plus its region's spread. */
std::vector<double> degreeShifts (const Spec& spec)
{
    // A generator of its own, seeded from spec.seed, so the shifts come out identical each time
    // this is called (through pitchLadder and again for the seyir's check).
    std::mt19937 rng (spec.seed ^ 0x5bd1e995u);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    std::vector<double> shifts;
    for (double d : spec.degreeCents)
    {
        // A degree is neutral when it lies more than 1 cent off a multiple of 100: 350 leaves 50
        // and is neutral, 400 leaves 0 and is not. The spread is drawn for every degree, so each
        // degree's draw depends only on its position.
        const bool neutral = std::fmod (std::abs (d), 100.0) > 1.0;
        const double spread = spec.neutralSpreadLowCents +
                              (spec.neutralSpreadHighCents - spec.neutralSpreadLowCents) * uni (rng);
        // Semitone-grid degrees keep their nominal place.
        shifts.push_back (neutral ? spec.neutralShiftCents + spread : 0.0);
    }
    return shifts;
}

/** The sung pitches: every degree, relative to the tonic, from a fifth below to an octave and a
    fourth above. */
std::vector<double> pitchLadder (const Spec& spec)
{
    std::vector<double> ladder;
    const auto shifts = degreeShifts (spec);
    for (int octave = -1; octave <= 1; ++octave)
        for (size_t k = 0; k < spec.degreeCents.size(); ++k)
        {
            const double d = spec.degreeCents[k];
            // Folds the degree into [0, 1200) above the tonic, then moves it by the octave; the
            // +2400 keeps fmod's argument non-negative. Example: degree 200 with tonic 700 gives
            // 700, and -500 in octave -1.
            double c = std::fmod (d - spec.tonicCents + 2400.0, 1200.0) + 1200.0 * octave;
            c += shifts[k];
            const double hz = spec.tonicHz * std::exp2 (c / 1200.0);
            // Keeps only pitches within -720 to 1720 cents of the tonic that also lie in 75-800
            // Hz.
            if (c >= -720.0 && c <= 1720.0 && hz >= 75.0 && hz <= 800.0) // where the tracker is reliable
                ladder.push_back (c);
        }
    // Sorted, so neighbouring indices are neighbouring scale steps; phrases move by index.
    std::sort (ladder.begin(), ladder.end());
    return ladder;
}

// The index of the ladder pitch closest to cents; on a tie the lower index wins.
int nearestIndex (const std::vector<double>& ladder, double cents)
{
    int best = 0;
    for (int i = 1; i < (int) ladder.size(); ++i)
        if (std::abs (ladder[(size_t) i] - cents) < std::abs (ladder[(size_t) best] - cents))
            best = i;
    return best;
}

/** The sung pitch of pitch class `cents` (within 30 cents) nearest `near`, or -1 if the scale has none. */
int pitchClassIndex (const std::vector<double>& ladder, double cents, double near)
{
    int best = -1;
    for (int i = 0; i < (int) ladder.size(); ++i)
    {
        // remainder folds the difference into [-600, 600], so a pitch matches its pitch class in
        // any octave.
        const double apart = std::abs (std::remainder (ladder[(size_t) i] - cents, 1200.0));
        if (apart <= 30.0 &&
            (best < 0 || std::abs (ladder[(size_t) i] - near) < std::abs (ladder[(size_t) best] - near)))
            best = i;
    }
    return best;
}

// The melody as phrases of notes, each a ladder index turned into cents; it draws from the
// caller's generator, so contour's own draws follow in a fixed order.
std::vector<std::vector<Note>> phrases (const Spec& spec, std::mt19937& rng)
{
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    const auto ladder = pitchLadder (spec);
    // The tonic is the ladder pitch nearest 0 cents.
    const int tonic = nearestIndex (ladder, 0.0);
    int upperTonic = pitchClassIndex (ladder, 0.0, 1200.0);
    // With no tonic pitch class found at 600 cents or higher, cadences aimed at the upper tonic
    // land on the tonic itself.
    if (upperTonic < 0 || ladder[(size_t) upperTonic] < 600.0)
        upperTonic = tonic;
    // The dominant is the pitch class of 700 cents nearest 700, else the one of 500 nearest 500,
    // else index 0.
    int dominant = pitchClassIndex (ladder, 700.0, 700.0);
    if (dominant < 0)
        dominant = std::max (0, pitchClassIndex (ladder, 500.0, 500.0));

    std::vector<std::vector<Note>> out;
    double total = 0.0;
    int position = tonic;

    // The opening phrase presents the scale (as a seyir does): up from the tonic until every degree
    // was sung, below the tonic for any degree out of reach above, and back to the tonic.
    {
        std::vector<Note> seyir;
        std::vector<bool> sung (spec.degreeCents.size(), false);
        // The same shifts the ladder used, so each degree's shifted place matches its ladder pitch
        // within 1 cent.
        const auto shifts = degreeShifts (spec);
        auto sing = [&] (int i)
        {
            // Each seyir note lasts 0.25-0.6 s.
            seyir.push_back ({ladder[(size_t) i], 0.25 + 0.35 * uni (rng)});
            for (size_t d = 0; d < sung.size(); ++d)
            {
                const double c = spec.degreeCents[d] - spec.tonicCents + shifts[d];
                // Marks every degree whose shifted pitch class this pitch matches within 1 cent,
                // in any octave.
                sung[d] = sung[d] || std::abs (std::remainder (ladder[(size_t) i] - c, 1200.0)) < 1.0;
            }
        };
        auto allSung = [&] { return std::find (sung.begin(), sung.end(), false) == sung.end(); };
        int i = tonic;
        sing (i);
        // Climbs until every degree has been sung or the ladder ends, comes back down to the
        // tonic, goes below it only if some degree is still missing, and finally returns to the
        // tonic.
        while (!allSung() && i + 1 < (int) ladder.size())
            sing (++i);
        while (i > tonic)
            sing (--i);
        while (!allSung() && i > 0)
            sing (--i);
        while (i < tonic)
            sing (++i);
        // The seyir's closing tonic is held 0.8-1.4 s.
        seyir.back().seconds = 0.8 + 0.6 * uni (rng);
        for (const auto& note : seyir)
            total += note.seconds;
        // The rest after the phrase is estimated from a separate draw; contour draws its own rest,
        // so total only approximates the take's length.
        total += 0.4 + 0.8 * uni (rng);
        out.push_back (std::move (seyir));
    }

    // Adds phrases until the estimate is within 4 s of spec.seconds.
    while (total < spec.seconds - 4.0)
    {
        std::vector<Note> phrase;
        // Each phrase has 4 to 9 walking notes before its cadence.
        const int length = 4 + (int) (uni (rng) * 6.0);
        for (int n = 0; n < length; ++n)
        {
            // A step or two, pulled toward the dominant; now and then an octave leap.
            int step = (uni (rng) < 0.7 ? 1 : 2) * (uni (rng) < 0.5 ? -1 : 1);
            // With probability 0.6 (dominantResting) or 0.45, the step becomes a single step
            // toward the dominant, or no step when already there.
            if (uni (rng) < (spec.dominantResting ? 0.6 : 0.45))
                step = dominant > position ? 1 : (dominant < position ? -1 : 0);
            // Clamped to the ladder's ends, so at an edge the note can repeat.
            int next = std::clamp (position + step, 0, (int) ladder.size() - 1);
            // A 7 % chance of an octave leap: the pitch nearest 1200 cents above or below; past
            // the ladder's ends nearestIndex returns its extreme.
            if (uni (rng) < 0.07)
                next =
                    nearestIndex (ladder, ladder[(size_t) position] + (uni (rng) < 0.5 ? -1200.0 : 1200.0));
            position = next;
            if (uni (rng) < 0.12) // an ornament: a short upper neighbour before the note
                phrase.push_back ({ladder[(size_t) std::min (position + 1, (int) ladder.size() - 1)], 0.09});
            phrase.push_back ({ladder[(size_t) position], 0.2 + 0.6 * uni (rng)});
        }
        // The cadence: a step down onto the tonic (or, sometimes, the dominant), held.
        const bool last = total + 12.0 > spec.seconds;
        // The last phrase, and 70 % of others, end on the tonic (30 % of those on the upper
        // tonic); the rest end on the dominant.
        int goal = last || uni (rng) < 0.7 ? (uni (rng) < 0.3 ? upperTonic : tonic) : dominant;
        if (spec.dominantResting && !last)
        {
            // The upper phrases rest on the dominant, or on another degree above the tonic.
            goal = dominant;
            if (uni (rng) < 0.35)
            {
                // One or two steps above the current note, kept between just above the tonic and
                // the ladder's top.
                const int other = std::clamp (position + (uni (rng) < 0.5 ? 1 : 2), tonic + 1,
                                              std::max (tonic + 1, (int) ladder.size() - 1));
                // Used only if it lies more than 30 cents from the tonic's pitch class in every
                // octave.
                if (std::abs (std::remainder (ladder[(size_t) other], 1200.0)) > 30.0)
                    goal = other;
            }
        }
        if (spec.dominantResting && last)
        {
            // The close: down from the dominant to the qarar, degree by degree.
            for (int i = std::max (dominant, tonic + 1); i > tonic + 1; --i)
                phrase.push_back ({ladder[(size_t) i], 0.3 + 0.3 * uni (rng)});
            goal = tonic;
        }
        // The approach note one index above the goal, so the cadence steps down onto it.
        phrase.push_back (
            {ladder[(size_t) std::min (goal + 1, (int) ladder.size() - 1)], 0.3 + 0.3 * uni (rng)});
        // The closing note is held 1.5-3 s, any other cadence 0.6-1.4 s.
        phrase.push_back ({ladder[(size_t) goal], last ? 1.5 + 1.5 * uni (rng) : 0.6 + 0.8 * uni (rng)});
        // The next phrase continues from the cadence's note.
        position = goal;
        for (const auto& note : phrase)
            total += note.seconds;
        total += 0.4 + 0.8 * uni (rng);
        out.push_back (std::move (phrase));
        // The take ends after the final phrase even if the estimate is still short.
        if (last)
            break;
    }
    return out;
}
} // namespace

std::vector<float> contour (const Spec& spec, std::vector<SungNote>* sungNotes)
{
    // phrases consumes this generator first, then the per-note draws below follow, so the contour
    // is fixed by spec.seed.
    std::mt19937 rng (spec.seed);
    std::uniform_real_distribution<double> uni (0.0, 1.0);
    const double rate = spec.sampleRate;
    std::vector<float> hz;
    // Room for 10 s beyond spec.seconds, as the phrase lengths only approximate it.
    hz.reserve ((size_t) ((spec.seconds + 10.0) * rate));
    // The drift is one random walk across all notes and phrases.
    double drift = 0.0;

    const auto allPhrases = phrases (spec, rng);
    for (const auto& phrase : allPhrases)
    {
        // The first note of a phrase glides from its own nominal pitch, so it starts almost
        // without a glide.
        double previous = phrase.front().cents;
        for (const auto& note : phrase)
        {
            // The aim is scattered uniformly within plus or minus scatterCents of the nominal
            // pitch.
            const double target = note.cents + spec.scatterCents * (2.0 * uni (rng) - 1.0);
            if (sungNotes != nullptr)
                sungNotes->push_back ({note.cents, target, note.seconds});
            const double glide = 0.04 + 0.08 * uni (rng);
            const double vibratoHz = 4.5 + 2.0 * uni (rng);
            // Only notes longer than 0.35 s get vibrato, 10-40 cents deep.
            const double vibratoCents = note.seconds > 0.35 ? 10.0 + 30.0 * uni (rng) : 0.0;
            const auto samples = (size_t) (note.seconds * rate);
            // 0: plain vibrato; 1 trill, 2 mordent, 3 wide oscillation (+-50-100 c at 5-8 Hz).
            int ornamentKind = 0;
            double ornamentCents = 0.0, ornamentHz = 0.0;
            // Only notes longer than 0.3 s can carry an ornament, which then replaces the vibrato.
            if (uni (rng) < spec.ornamentShare && note.seconds > 0.3)
            {
                // Picks kind 1, 2 or 3 uniformly.
                ornamentKind = 1 + (int) (uni (rng) * 3.0) % 3;
                ornamentCents = 50.0 + 50.0 * uni (rng);
                ornamentHz = 5.0 + 3.0 * uni (rng);
            }
            for (size_t i = 0; i < samples; ++i)
            {
                const double t = (double) i / rate;
                const double along = std::min (1.0, t / glide);
                // Smoothstep over the 40-120 ms glide: halfway through, shape is 0.5.
                const double shape = along * along * (3.0 - 2.0 * along); // smooth glide from the last note
                // The vibrato is absent for the first 0.15 s and reaches full depth at 0.35 s.
                const double vibrato = vibratoCents * std::min (1.0, std::max (0.0, t - 0.15) / 0.2) *
                                       std::sin (2.0 * M_PI * vibratoHz * t);
                // A per-sample step within plus or minus 0.01 cents, with a weak pull back toward
                // 0.
                drift += (uni (rng) - 0.5) * 0.02 - drift * 0.00005;
                double ornament = 0.0;
                if (ornamentKind == 1) // a trill with the upper neighbour: the note is its lower edge
                    ornament = ornamentCents * (0.5 + 0.5 * std::sin (2.0 * M_PI * ornamentHz * t));
                else if (ornamentKind == 2) // a mordent: one quick turn below, then the note
                    ornament = t < 0.15 ? -ornamentCents * std::sin (M_PI * t / 0.15) : 0.0;
                else if (ornamentKind == 3) // a wide oscillation around the note
                    ornament = ornamentCents * std::sin (2.0 * M_PI * ornamentHz * t);
                const double cents =
                    previous + (target - previous) * shape + (ornamentKind == 0 ? vibrato : ornament) + drift;
                hz.push_back ((float) (spec.tonicHz * std::exp2 (cents / 1200.0)));
            }
            // The next note glides from this note's scattered aim.
            previous = target;
        }
        // A 0.4-1.2 s rest of zeros follows every phrase, the last included.
        hz.insert (hz.end(), (size_t) ((0.4 + 0.8 * uni (rng)) * rate), 0.0f);
    }
    return hz;
}

namespace
{
/** A harmonic tone following hz (0: silent), plucked (each new note restarts a 0.4 s decay) or held. */
std::vector<float> instrument (const std::vector<float>& hz, double rate, bool plucked)
{
    std::vector<float> out (hz.size(), 0.0f);
    double phase = 0.0, envelope = 0.0, lastHz = 0.0;
    // The per-sample factor that makes a plucked envelope fall by 1/e every 0.4 s.
    const double decay = std::exp (-1.0 / (0.4 * rate));
    for (size_t i = 0; i < hz.size(); ++i)
    {
        const double f = hz[i];
        // A new note starts after silence or on a move of more than 0.04 octave (about 48 cents).
        if (f > 0.0 && (lastHz <= 0.0 || std::abs (std::log2 (f / lastHz)) > 0.04))
            envelope = 1.0; // a new note
        // A held tone is full while voiced and silent in rests; a plucked one decays from the
        // sample its note starts, rests included.
        envelope = plucked ? envelope * decay : (f > 0.0 ? 1.0 : 0.0);
        if (f > 0.0)
            lastHz = f;
        // In rests the oscillator keeps running at the last pitch, so a note resumes without a
        // phase jump.
        phase += lastHz / rate;
        phase -= std::floor (phase);
        double v = 0.0;
        // Up to 8 harmonics at 1/k amplitude, stopping at 0.45 of the sample rate.
        for (int k = 1; k <= 8 && k * lastHz < 0.45 * rate; ++k)
            v += std::sin (2.0 * M_PI * k * phase) / k;
        out[i] = (float) (envelope * v);
    }
    return out;
}

// RMS over nonzero samples only, so rests do not lower it; all zeros give 0.
double rmsOf (const std::vector<float>& x)
{
    double energy = 0.0;
    size_t n = 0;
    for (float v : x)
        if (v != 0.0f)
        {
            energy += (double) v * v;
            ++n;
        }
    return std::sqrt (energy / (double) std::max<size_t> (1, n));
}

void mixIn (std::vector<float>& audio, const std::vector<float>& part, double db)
{
    // Scales part so that its RMS sits db decibels from the audio's; the floor keeps a silent part
    // from dividing by zero.
    const double gain = rmsOf (audio) / std::max (1.0e-12, rmsOf (part)) * std::pow (10.0, db / 20.0);
    // Only the overlapping length is mixed.
    for (size_t i = 0; i < audio.size() && i < part.size(); ++i)
        audio[i] += (float) (gain * part[i]);
}
} // namespace

std::vector<float> render (const Spec& spec)
{
    const auto hz = contour (spec);
    // The voice's seed is derived from spec.seed, so each take sounds the same on every run.
    auto audio = TestSignals::sungContour (hz, spec.sampleRate, spec.seed * 7919u + 1u);
    // A non-finite level turns a part off; the defaults are minus infinity.
    if (std::isfinite (spec.droneDb))
        mixIn (
            audio,
            instrument (std::vector<float> (hz.size(), (float) (spec.tonicHz * 0.5)), spec.sampleRate, false),
            spec.droneDb);
    if (std::isfinite (spec.doublingDb))
        mixIn (audio, instrument (hz, spec.sampleRate, true), spec.doublingDb);
    if (std::isfinite (spec.snrDb))
    {
        double energy = 0.0;
        size_t voiced = 0;
        for (float x : audio)
            if (x != 0.0f)
            {
                energy += (double) x * x;
                ++voiced;
            }
        const double rms = std::sqrt (energy / (double) std::max<size_t> (1, voiced));
        // The noise is set against the RMS of the nonzero samples: snrDb 20 gives noise at a tenth
        // of it, added to every sample, rests included.
        const double noiseRms = rms * std::pow (10.0, -spec.snrDb / 20.0);
        // A generator of its own, so adding noise leaves the voice unchanged.
        std::mt19937 rng (spec.seed ^ 0x9e3779b9u);
        std::normal_distribution<double> gauss (0.0, noiseRms);
        for (auto& x : audio)
            x += (float) gauss (rng);
    }
    return audio;
}
} // namespace MaqamTakes
