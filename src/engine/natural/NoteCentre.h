#pragma once

#include <array>
#include <cstdint>

/** Follows the centre of the note being sung, causally, from the tracker's readings (one per analysis), and
    says how much of the voice's own movement around that centre a natural correction may keep.

    The centre is a least-squares fit of a constant plus one sinusoid at the vibrato's rate over the last
    vibrato cycle of the note: over a whole cycle it is the cycle's mean, and over the half cycle or more
    heard at an onset it is still close to the true centre, where a plain mean would follow the vibrato.
    The rate is measured from the crossings of the centre (3.5 to 10 Hz; 5.5 Hz until measured). Readings
    that move faster than any vibrato (a glide between notes) count toward no centre.

    Whether a reading is beyond the vibrato's reach: once a note has been heard for a whole cycle, from the
    fit's own prediction of it (35 cents), so that a change of note is found as soon as it leaves the
    vibrato's path, even a change smaller than the vibrato's swing; before that, from the median of the
    note's readings (80 cents), which the moves of a trill (readings between its two notes) cannot drag
    toward the other note.

    A young note's centre is known sooner where the note's own readings allow it:
    - after a change of note, the vibrato goes on through the change: one sinusoid with the centres of both
      notes, fitted over the last cycle of the note before (up to where it left its vibrato's path) and the
   new note's readings past its glide, gives the new centre from a few readings on;
    - the first note after a rest is fitted at vibrato rates of 4.5 to 8 Hz, and the rate that explains it
      best is taken (the rate of a note with vibrato, heard over most of a cycle, counts as measured);
    - either is trusted only while it explains the readings within a few cents; a glide's end, an ornament or
      a voice that does not go on with its vibrato leaves the note to the rules below.

    weight() is 0 (correct as before, every reading onto its own step) and rises to 1 (keep the movement):
    - at once (over a tenth of a cycle) while a young note's centre is trusted as above;
    - else from half a cycle into a note to a whole cycle, once the fitted centre agrees with the median;
    - never while a reading lies beyond the vibrato's reach: a trill's or mordent's other note, a leap or a
      scoop. It falls at once;
    - a reading that stays there for 30 ms is a new note: the centre starts again from it, so that no note
      is smeared with the one before it, and each note of a trill is corrected onto its own step.

    prepare() sets the analysis rate; push() never allocates. Not thread-safe; one per voice. */
class NoteCentre
{
public:
    /** Sets the rate of the readings (analyses per second) and forgets everything. */
    void prepare (double analysesPerSecond);

    /** Forgets the note (not the vibrato rate). */
    void reset();

    /** One analysis: voiced with its pitch in cents (any fixed reference), or unvoiced. */
    void push (bool voiced, double cents);

    /** The centre of the current note in cents (same reference); meaningful once weight() > 0. */
    double centre() const { return centreCents; }

    /** 0..1: how much of the movement around the centre the last reading may keep. */
    double weight() const { return keep; }

    /** The centre has been fitted over a third of a cycle of the note and the last reading is within the
        vibrato's reach: the note's step is the centre's, not the reading's. */
    bool settled() const { return isSettled; }

    /** The median of the note's readings over the last cycle, from which reach is judged. */
    double anchor() const { return anchorCents; }

    /** The vibrato's period in analyses, as measured (or assumed). */
    double vibratoPeriod() const { return periodAnalyses; }

    /** A fixed history of readings; enough for the longest vibrato cycle at the highest analysis rate. */
    static constexpr int historySize = 512;

private:
    void startNote();
    void fitCentre();
    /** A young note's centre from the vibrato carried on from the note before; false when untrusted. */
    bool fitAcrossChange();
    /** The first note after a rest at the vibrato rate that fits it best; false when it is not trusted. */
    bool fitOnset();
    double medianOfNote() const;
    void followCrossings (double deviation);

    double rate = 333.0;          ///< analyses per second
    double periodAnalyses = 60.0; ///< vibrato period
    double minPeriod = 33.0;      ///< 10 Hz
    double maxPeriod = 95.0;      ///< 3.5 Hz
    int confirmAnalyses = 10;     ///< 30 ms beyond reach make a new note
    int releaseAnalyses = 8;      ///< unvoiced readings that end a note (as the engine releases)
    std::array<float, historySize> cents{};
    std::array<std::uint8_t, historySize> inNote{}; ///< reading belongs to the note (not an excursion)
    std::int64_t count = 0;                         ///< readings pushed since prepare
    std::int64_t noteStart = 0;                     ///< index of the note's first reading; count when none
    bool noteOn = false;
    int unvoicedRun = 0;
    int farRun = 0;
    double centreCents = 0.0;
    double depthCents = 0.0;                        ///< the fitted sinusoid's amplitude
    int voicedRun = 0;                              ///< voiced readings in a row
    int glideSpan = 2;                              ///< readings over which a glide is judged
    std::array<std::uint8_t, historySize> glided{}; ///< reading moved faster than a vibrato can
    std::array<float, historySize> offModel{};      ///< cents from the note's fitted vibrato; 1000 when none
    bool modelled = false;         ///< the last fit (over a whole cycle) predicts the next reading
    double predictedCents = 0.0;   ///< the fit's centre and sinusoid one reading ahead
    double modelReachCents = 35.0; ///< how far from the prediction a reading is still the vibrato
    bool centreFitted = false;     ///< the centre is a sane fit over half a cycle or more
    bool periodMeasured = false;   ///< the vibrato's period has been measured, not assumed
    double keep = 0.0;
    double anchorCents = 0.0; ///< median of the note's readings over the last cycle
    bool isSettled = false;
    int crossingSign = 0;       ///< side of the centre last seen beyond the hysteresis
    double lastCrossing = -1.0; ///< reading index of the last crossing, -1 for none in this note
    double halfPeriods[2] = {0.0, 0.0};
    std::int64_t previousStart = 0; ///< first reading of the note before this one, when it changed into it
    bool previousModelled = false;  ///< that note's vibrato was modelled when it changed into this one
    bool trusted = false;           ///< the centre comes from a trusted fit of a young note
    bool trustedBefore = false;     ///< such a fit has been trusted in this note
    std::int64_t trustedAt = 0;     ///< when it was last trusted
    bool afterRest = false;         ///< the note began after a rest, with no note before it to carry on
    std::int64_t cleanFrom = 0;     ///< the note's first reading past the glide into it (as far as known)
};
