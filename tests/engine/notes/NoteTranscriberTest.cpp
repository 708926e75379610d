/*
 * Drives the note transcriber with pitch contours written as functions of time and checks the
 * notes it reports, then checks how single pitches are named as a key and a bend.
 * transcribeContour samples a contour once per 132-sample reading, turns key cents into Hz, and
 * pushes each reading with a Context that points at a Bayati scale on D. The events go into
 * Collect, and SungNoteList::of turns them into notes that each case compares by key, bend and
 * start. The scale must outlive every push, because the Context holds only its address.
 */
#include "engine/notes/NoteTranscriber.h"
#include "SungNoteList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

// The transcriber fed with readings as the engine gives them (one per 132 samples at 44.1 kHz), from pitch
// contours in key cents: what makes a note, where it starts, its key and bend.

namespace
{
// 132 samples at 44.1 kHz is about 2.99 ms per reading, so 0.2 s of silence is about 67 readings.
constexpr double transcriberRate = 44100.0, transcriberHop = 132.0;

struct Collect : NoteEventSink
{
    std::vector<NoteEvent> events;
    // Keeps the events in the order the transcriber sent them, so the note list can test that
    // order.
    void noteEvent (const NoteEvent& e) noexcept override { events.push_back (e); }
};

/** Bayati on D4 (A4 = 440): steps 0 3 6 10 14 16 20; step 14 is A4, key 69. */
StepScale bayatiOnD (float offsetOfA = 0.0f)
{
    // There are 24 steps of 50 cents, so step 14 lies 700 cents above D and is A4.
    bool on[24] = {}, bypass[24] = {};
    for (int k : {0, 3, 6, 10, 14, 16, 20})
        on[k] = true;
    float offsets[24] = {};
    // Only step 14 carries an offset, so the offsetOfA case moves the pitch of A alone.
    offsets[14] = offsetOfA;
    StepScale s;
    // The root is 440 × 2^(−7/12), about 293.66 Hz, seven semitones below A4.
    s.set (on, bypass, 440.0 * std::exp2 (-7.0 / 12.0), offsets);
    return s;
}

/** A contour: key cents at time t (seconds), NaN for silence. */
using SungContour = std::function<double (double)>;

SungNoteList transcribeContour (const SungContour& contour, double seconds, bool correcting = true,
                                float offsetOfA = 0.0f)
{
    // The scale is local to this call, so it outlives every push made through the context that
    // points at it.
    const StepScale scale = bayatiOnD (offsetOfA);
    NoteTranscriber t;
    t.prepare (transcriberRate / transcriberHop);
    NoteTranscriber::Context context;
    context.scale = &scale;
    context.correcting = correcting;
    Collect sink;
    // Readings stop before sample seconds × rate. For 1.0 s that is readings 0 to 334 (334 × 132 =
    // 44088), which makes 335 readings.
    for (std::int64_t i = 0; i * transcriberHop < seconds * transcriberRate; ++i)
    {
        const double time = (double) i * transcriberHop / transcriberRate;
        const double c = contour (time);
        NoteTranscriber::Reading r;
        // Each reading is stamped with its first sample, so note starts come back in samples and
        // are divided by the rate to get seconds.
        r.sample = i * (std::int64_t) transcriberHop;
        r.voiced = !std::isnan (c);
        // Key cents are 100 per key, with 6900 as A4 at 440 Hz. For example, 7000 gives 440 ×
        // 2^(1/12) ≈ 466.16 Hz. An unvoiced reading carries 0 Hz.
        r.hz = r.voiced ? 440.0 * std::exp2 ((c - 6900.0) / 1200.0) : 0.0;
        t.push (r, context, sink);
    }
    return SungNoteList::of (sink.events);
}

double vibratoSwing (double t, double depthCents, double hz = 6.0)
{
    return depthCents * std::sin (2.0 * M_PI * hz * t);
}

double trillBetween (double t, double low, double high, double hz)
{
    // This is a square wave: the low pitch for the first half of each cycle and the high pitch for
    // the second half. At 8 Hz each half lasts 62.5 ms.
    return std::fmod (t * hz, 1.0) < 0.5 ? low : high;
}

struct ExpectedNote
{
    int key;
    double bendCents;
    double startSeconds;
};

struct ContourCase
{
    const char* name;
    SungContour contour;
    double seconds;
    std::vector<ExpectedNote> notes;
    bool correcting = true;
    float offsetOfA = 0.0f;
};

// A contour that returns this value makes the reading unvoiced.
const double silentNaN = std::nan ("");
} // namespace

TEST (NoteTranscriber, NotesOfSungContours)
{
    // Eqf is E4 (6400) lowered by 50 cents, so its key is 64 with a bend of −50.
    const double A = 6900.0, Bb = 7000.0, D5 = 7400.0, Eqf = 6350.0; // A4, Bb4, D5, E half-flat 4
    const std::vector<ContourCase> cases = {
        {"steady, 30 cents sharp",
         [&] (double t) { return t < 0.2 || t > 0.8 ? silentNaN : A + 30; },
         1.0,
         {{69, 0.0, 0.2}}},
        {"vibrato of +-40 cents, 35 cents sharp",
         [&] (double t) { return t < 0.2 || t > 1.2 ? silentNaN : A + 35 + vibratoSwing (t, 40.0); },
         1.4,
         {{69, 0.0, 0.2}}},
        {"trill A-Bb at 8 Hz inside a held A",
         [&] (double t)
         {
             if (t < 0.2 || t > 1.6)
                 return silentNaN;
             return t > 0.6 && t < 1.1 ? trillBetween (t - 0.6, A, Bb, 8.0) : A;
         },
         1.8,
         {{69, 0.0, 0.2}}},
        {"mordent: 60 ms on Bb inside a held A",
         [&] (double t) { return t < 0.2 || t > 1.2 ? silentNaN : (t > 0.6 && t < 0.66 ? Bb : A); },
         1.4,
         {{69, 0.0, 0.2}}},
        {"leap A to D5, legato",
         [&] (double t) { return t < 0.2 || t > 1.2 ? silentNaN : (t < 0.7 ? A : D5); },
         1.4,
         {{69, 0.0, 0.2}, {74, 0.0, 0.7}}},
        {"leap of 20 cents across two steps, under vibrato",
         [&] (double t)
         {
             // A + 40 is nearest A, Bb - 40 nearest Bb: the centre moves 20 cents, the vibrato swings 80.
             return t < 0.2 || t > 1.6 ? silentNaN : (t < 0.9 ? A + 40 : Bb - 40) + vibratoSwing (t, 40.0);
         },
         1.8,
         {{69, 0.0, 0.2}, {70, 0.0, 0.9}}},
        // The tracker slipping in a breathy voice: the note goes on. A real rest ends it.
        {"two 12 ms slips an octave down in a low E half-flat (D is 115 cents below)",
         [&] (double t)
         {
             if (t < 0.2 || t > 1.4)
                 return silentNaN;
             const double sung = Eqf - 35 + vibratoSwing (t, 40.0);
             return (t > 0.5 && t < 0.512) || (t > 0.9 && t < 0.912) ? sung - 1200 : sung;
         },
         1.6,
         {{64, -50.0, 0.2}}},
        {"a 40 ms dropout in a held A",
         [&] (double t) { return t < 0.2 || t > 1.2 || (t > 0.6 && t < 0.64) ? silentNaN : A + 20; },
         1.4,
         {{69, 0.0, 0.2}}},
        {"A repeated after a rest of 80 ms",
         [&] (double t) { return t < 0.2 || t > 1.2 || (t > 0.62 && t < 0.7) ? silentNaN : A + 20; },
         1.4,
         {{69, 0.0, 0.2}, {69, 0.0, 0.7}}},
        {"A, a 40 ms break, then D5",
         [&] (double t)
         { return t < 0.2 || t > 1.2 || (t > 0.66 && t < 0.7) ? silentNaN : (t < 0.7 ? A : D5); },
         1.4,
         {{69, 0.0, 0.2}, {74, 0.0, 0.7}}},
        {"blip of 60 ms", [&] (double t) { return t < 0.2 || t > 0.26 ? silentNaN : A; }, 0.6, {}},
        {"note of 130 ms, sent when it ends",
         [&] (double t) { return t < 0.2 || t > 0.33 ? silentNaN : A; },
         0.6,
         {{69, 0.0, 0.2}}},
        {"quarter tone: E half-flat is E bent down",
         [&] (double t) { return t < 0.2 || t > 0.8 ? silentNaN : Eqf - 20; },
         1.0,
         {{64, -50.0, 0.2}}},
        {"step with an offset of -12 cents",
         [&] (double t) { return t < 0.2 || t > 0.8 ? silentNaN : A + 20; },
         1.0,
         {{69, -12.0, 0.2}},
         true,
         -12.0f},
        {"correction off: nearest key, bent to the sung centre",
         [&] (double t) { return t < 0.2 || t > 0.8 ? silentNaN : A + 30; },
         1.0,
         {{69, 30.0, 0.2}},
         false},
    };

    // Four readings at about 2.99 ms each give about 11.97 ms, just under this tolerance.
    const double toleranceSeconds = 0.012; // four readings
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case carries its own scale offset and correction setting, and they default to
        // offset 0 with correction on.
        const auto got = transcribeContour (c.contour, c.seconds, c.correcting, c.offsetOfA);
        EXPECT_TRUE (got.ordered);
        // An unexpected count stops the case here, so the loop below can index c.notes by got's
        // index.
        ASSERT_EQ (got.notes.size(), c.notes.size());
        if (!got.notes.empty())
            EXPECT_TRUE (got.rangeStatedFirst);
        for (size_t k = 0; k < got.notes.size(); ++k)
        {
            const auto& n = got.notes[k];
            EXPECT_EQ (n.key, c.notes[k].key) << "note " << k;
            EXPECT_NEAR (n.bendCents, c.notes[k].bendCents, 0.1) << "note " << k;
            EXPECT_NEAR ((double) n.start / transcriberRate, c.notes[k].startSeconds, toleranceSeconds)
                << "note " << k;
            // The 130 ms note must also get an end, even though it is sent only once it ends.
            EXPECT_GT (n.end, n.start) << "note " << k << " ends";
        }
    }
}

TEST (NoteTranscriber, BendValuesAndNames)
{
    struct Row
    {
        double keyCents;
        int key;
        int bend;
    };
    // The bend value is 8192 + cents / 200 × 8192. For example, +50 cents gives 10240 and −50
    // gives 6144.
    const Row rows[] = {
        {6900.0, 69, 8192},  // A4, no bend
        {6950.0, 69, 10240}, // A half-sharp: A raised (A#4 is not a natural)
        {6350.0, 64, 6144},  // E half-flat: E lowered
        {6450.0, 64, 10240}, // E half-sharp: between E and F the lower is raised
        {6912.0, 69, 8684},  // 12 cents: 8192 + 12/200 x 8192 = 8683.52
    };
    for (const auto& r : rows)
    {
        // The expected bend in each row is keyCents minus 100 × key. For example, 6450 gives key
        // 64 and a bend of +50 cents.
        const auto p = NotePitch::named (r.keyCents);
        EXPECT_EQ (p.key, r.key) << r.keyCents;
        EXPECT_EQ (p.bendValue(), r.bend) << r.keyCents;
    }
}
