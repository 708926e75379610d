#pragma once

#include "engine/notes/NoteEvent.h"
#include "engine/scale/StepScale.h"

#include <array>
#include <cstdint>

/** Receives the sung-note events, in the order of their samples. Runs on the thread that feeds the
    transcriber (the audio thread): it must not allocate, lock or wait. */
struct NoteEventSink
{
    virtual ~NoteEventSink() = default;
    virtual void noteEvent (const NoteEvent& e) noexcept = 0;
};

/** Turns the engine's analyses (one reading every 3 ms) into the sung notes, as MIDI on one channel.

    - A note is a stretch of voice whose centre stays on one step of the scale (one quarter tone of the
      grid when no step is on). The centre is the mean of the note's readings over the last vibrato cycle
      (cycleSeconds), so a vibrato never splits a note.
    - A voice that starts is a note once it has lasted a cycle (or, at its end, minNoteSeconds); a centre
      that moves to another step starts a new note once it has stayed there for minNoteSeconds, so that an
      ornament (a trill, a mordent, a scoop: moves shorter than that) stays part of the note around it.
      Voice of less than minNoteSeconds is never sent.
    - The note starts where its readings start: at the first voiced reading, or, at a change of step, at the
      reading half a cycle before the cycle's mean crossed halfway to the new centre. Its end is the last
      voiced reading before a rest of bridgeSeconds, or before a break longer than releaseSeconds after
      which the voice comes back more than jumpCents away. Events are therefore stamped up to about a cycle
      and bridgeSeconds before the reading that decides them, in order.
    - The tracker's slips are not the voice: a reading more than jumpCents from the one before waits, and
      is filled like a gap if the voice comes back within excursionSeconds; a break shorter than
      bridgeSeconds after which the voice comes back where it was continues the note.
    - Its key and bend: the step's own pitch (its offset included), named as the editor names it, when the
      correction is on and the step is not bypassed; otherwise the nearest key to the sung centre, bent to it.
    - The bend range (NotePitch::bendRangeSemitones) is stated with RPN 0 before the first note after
      prepare().

    prepare() sets the reading rate; push() never allocates. One per voice, on one thread. */
class NoteTranscriber
{
public:
    static constexpr double minNoteSeconds = 0.1;
    static constexpr double cycleSeconds = 0.18; ///< a vibrato cycle at 5.5 Hz
    static constexpr double releaseSeconds = 0.025;
    /** A break in the voice longer than the release but shorter than this, after which it comes back at
        the same place (within jumpCents), is the tracker losing a breathy voice: the note goes on. */
    static constexpr double bridgeSeconds = 0.05;
    /** A reading further than this from the voice's last is held back as a possible slip of the tracker... */
    static constexpr double jumpCents = 300.0;
    /** ...and taken as the voice's own once such readings have lasted this long (a leap without a glide). */
    static constexpr double excursionSeconds = 0.04;
    static constexpr int channel = 1;
    static constexpr int velocity = 96;

    struct Reading
    {
        std::int64_t sample = 0; ///< newest input sample of the analysis
        bool voiced = false;     ///< the tracker gave a pitch
        double hz = 0.0;
    };

    /** What the notes are judged against, as it is when the reading is taken. */
    struct Context
    {
        const StepScale* scale = nullptr; ///< nullptr: the quarter-tone grid above C
        bool correcting = true;           ///< the correction is on (amount above 0)
        double a4Hz = 440.0;              ///< the reference of the keys
    };

    /** Sets the rate of the readings and forgets everything, the stated bend range included. */
    void prepare (double readingsPerSecond);

    void push (const Reading& reading, const Context& context, NoteEventSink& sink) noexcept;

    /** Ends a sounding note at sample (before a new prepare, or when the output stops). */
    void finish (std::int64_t sample, NoteEventSink& sink) noexcept;

    bool noteSounding() const noexcept { return sounding; }

    /** A fixed history of readings: enough for two cycles and a minimum note at any reading rate. */
    static constexpr int historySize = 512;

private:
    struct Identity
    {
        int key = 0;   ///< step + 24 x octave, or a quarter tone of the grid
        int step = -1; ///< -1: no step is on
        double pitchKeyCents = 0.0;
    };

    Identity identify (double meanKeyCents, const Context& context, int heldStep) const noexcept;
    double mean (std::int64_t from, std::int64_t to) const noexcept; ///< readings [from, to]
    /** The first reading of the new note, once a change to it is confirmed at reading last. */
    std::int64_t changePoint (std::int64_t last) const noexcept;
    void startNote (std::int64_t first, const Context& context, NoteEventSink& sink) noexcept;
    void endNote (std::int64_t sample, NoteEventSink& sink) noexcept;
    /** Takes the readings held back since reading last as the voice's (gaps among them filled). */
    void keepSlipsSince (std::int64_t last) noexcept;
    /** The voice has stopped at lastVoiced: sends or ends its note. */
    void endRun (const Context& context, NoteEventSink& sink) noexcept;
    float at (std::int64_t i) const noexcept { return cents[(std::size_t) (i % historySize)]; }
    std::int64_t sampleOf (std::int64_t i) const noexcept { return samples[(std::size_t) (i % historySize)]; }

    /** The history's mark for a reading not (yet) taken as the voice's: unvoiced, or held back. */
    static constexpr float unheard = -1.0e9f;

    int cycleReadings = 60, minNoteReadings = 33, releaseReadings = 8, bridgeReadings = 20,
        excursionReadings = 13;
    std::array<float, historySize> cents{}; ///< key cents of each reading (voiced ones)
    std::array<std::int64_t, historySize> samples{};
    std::int64_t count = 0;     ///< readings pushed since prepare
    std::int64_t runStart = -1; ///< first reading of the voice sounding now; -1 for none
    std::int64_t lastVoiced = -1;
    int gap = 0;      ///< unvoiced readings since lastVoiced
    int suspects = 0; ///< readings held back since lastVoiced
    bool sounding = false;
    bool rangeStated = false;
    Identity note; ///< the note sounding
    int sentKey = -1;
    std::int64_t noteStart = 0; ///< its first reading
    std::int64_t lastStamp = 0; ///< events never go back in time
    int candidateKey = 0;
    std::int64_t candidateSince = -1;
};
