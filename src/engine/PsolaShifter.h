#pragma once

#include "engine/PeriodTracker.h"
#include "engine/midi/HeldNoteTarget.h"
#include "engine/midi/MidiChannels.h"
#include "engine/natural/CentreSource.h"
#include "engine/natural/NoteCentre.h"
#include "engine/scale/StepScale.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/** Shifts the pitch of one mono voice, in place, sample by sample.

    Every input sample goes into a 65536-sample history; absolute sample n lives at index
    n & 0xFFFF. Each output sample is read from that history at a fractional read head that
    advances by the pitch ratio per sample. The head's ideal place is latencySamples() behind
    the newest input; when a ratio other than 1 makes it drift away, maybeSplice() moves it by
    whole voice periods with a short crossfade. The period tracker runs every hopSamples(),
    and after each analysis the scale's target rule sets the ratio the head glides toward.

    prepare() allocates; process() never does, and must not run before prepare(). The owner hands
    over the settings, the latency mode and the scale through the setters, typically once per block;
    the getters describe the last analysis (for observers and readouts).
*/
class PsolaShifter
{
public:
    /** Told after every tracker analysis, on the thread that runs process(), once the target has been
        updated: the getters (periodTracker(), detectedPitchHz(), isVoiced(), heldStep(), smoothedRatio(),
        ...) describe that analysis. An observer must not allocate, lock or wait. */
    struct AnalysisObserver
    {
        virtual ~AnalysisObserver() = default;
        /** sampleIndex: absolute index of the newest input sample the analysis saw. */
        virtual void analysed (const PsolaShifter& shifter, std::int64_t sampleIndex) noexcept = 0;
    };

    /** Windowed-sinc interpolation weights: 257 rows of 16 taps, one row per 1/256 of a sample.
        Tap j of row r weights history sample i - 7 + j for a read at i + r / 256; every row sums to 1. */
    struct SincTable
    {
        static constexpr int numRows = 257;
        static constexpr int numTaps = 16;

        SincTable();

        std::vector<float> taps; ///< numRows x numTaps, row-major
    };

    /** The table shared by all shifters, built on first use. */
    static const SincTable& sincTable();

    /** What the owner sets per block. */
    struct Settings
    {
        float amount = 1.0f;       ///< correction amount, 0..1
        float retuneMs = 40.0f;    ///< time constant of the glide toward the target, ms
        float mix = 1.0f;          ///< share of the shifted signal, 0..1
        float vibratoCents = 0.0f; ///< depth of the added vibrato; 0.01 or less adds none
        float vibratoHz = 5.5f;
        float natural = 0.0f; ///< share of the voice's movement around its note centre kept, 0..1
    };

    /** Sets the shifter up for a rate and clears all running state; settings, latency mode and scale
        survive. Nothing depends on the block size. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Shifts count samples in place. Never allocates; does nothing for count <= 0. Its reads give
        exactly what readInterp() gives, though several are computed at once. */
    void process (float* samples, int count);

    /** The history at an absolute position, clamped to [8, written - 9]: all 16 taps read written samples. */
    float readInterp (double position) const;

    /** Takes the settings for the next samples; a field that is not a finite number keeps its value. */
    void setSettings (const Settings& next) noexcept;
    const Settings& settings() const noexcept { return perBlock; }

    /** Switches between the normal and the low latency (and the tracker's matching window). Without a
        new prepare() the history and read head carry on, and the splices walk the head to its new place. */
    void setLowLatency (bool on) noexcept;
    bool isLowLatency() const noexcept { return lowLatency; }
    /** Newest input to the read head's ideal place, in samples: the delay to report to a host. */
    int latencySamples() const noexcept { return latency; }

    /** Hands over the 24 allowed and bypassed degrees and the tonic, with every degree at its grid pitch
        (all offsets 0). A change of the allowed set or the tonic forgets the held degree; bypass flags
        alone do not. */
    void setScale (const bool* degrees, const bool* bypass, double tonic);

    /** As above, with degree k at 50 k + offsetCents[k] cents above the tonic (offsets clamped to
        -50..+50; NaN counts as 0; nullptr means all 0). A change of any offset forgets the held degree. */
    void setScale (const bool* degrees, const bool* bypass, double tonic, const float* offsetCents);

    /** The scale as last handed over: where any pitch snaps to. */
    const StepScale& scale() const noexcept { return stepScale; }

    /** While notes are held on midi, they replace the scale as the targets (HeldNoteTarget), tuned to
        a4Hz; with none held the scale corrects as before. nullptr (the default) leaves the scale alone.
        The channels are read at each analysis: the owner changes them only between process() calls,
        and keeps them alive while they are set. */
    void setNoteTargets (const MidiChannels* midi, double a4Hz) noexcept;
    /** The last voiced analysis was corrected toward a held note rather than a step. */
    bool followsNote() const noexcept { return followingNote; }
    /** The note chosen at the last voiced analysis (see followsNote()). */
    const HeldNoteTarget& noteTarget() const noexcept { return heldNote; }
    /** The pitch the last voiced analysis was corrected toward (a step or a held note); 0 before any. */
    double targetHz() const noexcept { return lastTargetHz; }

    /** The tracker's rules against sub-harmonic and octave errors, on by default; off only to measure
        what they do. */
    void setNoiseRules (bool on) noexcept { tracker.noiseRules = on; }

    /** Note centres known ahead (an offline render's look-ahead), used in place of the causal noteCentre()
        wherever they know the analysis; nullptr (the default) for none. Survives prepare(); the owner keeps
        it alive while it is set and changes it only between process() calls. */
    void setCentreSource (const CentreSource* source) noexcept { centreSource = source; }

    /** Told of every analysis from now on; nullptr for none (the default). */
    void setObserver (AnalysisObserver* next) noexcept { observer = next; }

    double sampleRateHz() const noexcept { return sampleRate; }
    /** Samples between tracker analyses. */
    int hopSamples() const noexcept { return hop; }
    const PeriodTracker& periodTracker() const noexcept { return tracker; }
    /** Pitch of the last voiced analysis; 0 once released. */
    double detectedPitchHz() const noexcept { return detectedHz; }
    /** The tracker's confidence in the last analysis. */
    double trackerConfidence() const noexcept { return confidence; }
    /** A voiced analysis is being followed. */
    bool isVoiced() const noexcept { return voiced; }
    /** The step the target rule holds; -1 for none. */
    int heldStep() const noexcept { return lastDegree; }
    /** The smoothed pitch ratio, without vibrato. */
    double smoothedRatio() const noexcept { return ratio; }
    /** The vibrato's phase, radians, 0..2 pi. */
    double vibratoPhaseRadians() const noexcept { return vibratoPhase; }
    /** The natural correction's view of the note being sung (its centre, the share of movement kept). */
    const NoteCentre& noteCentre() const noexcept { return centre; }

    /** Where the splice search lets the read head drift, in samples relative to its ideal place,
        for the current period and latency. */
    struct SpliceLimits
    {
        double period;    ///< period limited to [minPeriod, maxPeriod]
        double fade;      ///< crossfade length before truncation
        double upperHard; ///< beyond this, the old head of a crossfade could reach the newest samples
        double upper;     ///< top of the free band
        double lower;     ///< bottom of the free band, 2 periods below the top
        double lowerHard;
    };

protected:
    // The running state and its steps. Protected, not private, only so that the white-box tests can
    // open them (tests/support/OpenShifter.h); nothing else derives from the shifter.

    /** The scale's target for hz, holding the held degree (StepScale::hold). */
    double heldTarget (double hz);

    /** Reads the tracker after an analysis and sets period, detectedHz and targetRatio. */
    void updateTarget();

    /** For a voiced analysis at detectedHz: the pitch whose nearest step is the target (stepFrom), and the
        pitch corrected onto it (reference). Both are detectedHz at natural 0; else the step is the note
        centre's once it is settled, and the reference moves toward the centre by natural times the centre's
        weight, so that that share of the voice's movement around the centre passes (PsolaShifterNatural.cpp).
     */
    struct NaturalPitches
    {
        double stepFrom, reference;
    };
    NaturalPitches naturalPitches();

    SpliceLimits spliceLimits() const;

    /** Moves the read head by whole periods when it has left its band around ideal (the ideal
        read position of the next output sample), starting a crossfade. */
    void maybeSplice (double ideal);

    /** Searches jumps of about n periods from pos in the given direction (+1 forward, -1 back) for the
        best normalised cross-correlation. Returns the jump length (positive, sub-sample refined). */
    double bestJump (double pos, double periodSamples, double n, int direction, double& correlation,
                     double& match, double& level) const;

    double sampleRate = 44100.0;
    double minPeriod = 40.0;    ///< shortest accepted period, samples (1100 Hz)
    double maxPeriod = 678.0;   ///< longest accepted period, samples (65 Hz)
    std::int32_t latency = 822; ///< newest input to ideal read position, samples; reported to the host
    std::int32_t latencyNormal = 822;
    std::int32_t latencyLow = 403;
    std::int32_t hop = 132;             ///< samples between tracker analyses
    std::int32_t hopCountdown = 132;    ///< samples left until the next analysis
    std::int32_t releaseSamples = 1102; ///< unvoiced time after which correction is released
    std::int32_t forgetSamples = 5292;  ///< unvoiced time after which the held degree is forgotten
    std::int32_t spliceRetry = 132;     ///< calls to wait after a rejected splice (x4 when unvoiced)
    std::int32_t spliceCooldown = 0;    ///< calls still to wait
    std::int32_t searchStep = 1;        ///< coarse step and stride factor of the splice search
    std::vector<float> history;         ///< 65536 samples; absolute sample n at n & 0xFFFF
    const float* sinc = nullptr;        ///< the shared table's taps
    std::int64_t written = 0;           ///< samples written since prepare (absolute index of the next)
    double readPos = 0.0;               ///< main read head, absolute sample index
    bool started = false;               ///< the read head has been placed
    double fadePos = 0.0;               ///< old read head, moving only during a crossfade
    std::int32_t fadeLeft = 0;          ///< crossfade samples still to run; 0 = none
    std::int32_t fadeLength = 1;
    double fadeCorrelation = 1.0; ///< similarity of the two heads at the splice, 0..1
    double ratio = 1.0;           ///< smoothed pitch ratio, without vibrato
    double targetRatio = 1.0;     ///< ratio asked for by target selection, 0.6..1.6
    double period = 220.0;        ///< current voice period, samples, in [minPeriod, maxPeriod]
    PeriodTracker tracker;
    double detectedHz = 0.0; ///< pitch of the last voiced analysis; 0 once released
    double confidence = 0.0; ///< tracker's confidence of the last analysis
    bool voiced = false;     ///< a voiced analysis is being followed
    std::int32_t unvoicedSamples =
        268435456;             ///< samples since the last voiced analysis, in hops; stops past 2^28
    double vibratoPhase = 0.0; ///< radians, 0..2 pi
    bool lowLatency = false;
    Settings perBlock;
    StepScale stepScale;
    NoteCentre centre;                         ///< followed on every analysis; used when perBlock.natural > 0
    std::int32_t lastDegree = -1;              ///< degree held by heldTarget(); -1 = none
    const MidiChannels* noteTargets = nullptr; ///< held notes that replace the scale; none by default
    double noteTargetsA4Hz = 440.0;
    HeldNoteTarget heldNote;
    bool followingNote = false;
    double lastTargetHz = 0.0;
    AnalysisObserver* observer = nullptr;       ///< told of every analysis; none by default
    const CentreSource* centreSource = nullptr; ///< centres known ahead; none by default (live)
};

inline PsolaShifter::SpliceLimits PsolaShifter::spliceLimits() const
{
    SpliceLimits s;
    s.period = period < minPeriod ? minPeriod : (period > maxPeriod ? maxPeriod : period);
    const double l = latency - 9.0; // one below the drift at which readInterp starts to clamp
    s.fade = s.period / 2.0 < 16.0 ? 16.0 : std::min (std::max (l / 4.0, 16.0), s.period / 2.0);
    // The old head keeps moving for the whole crossfade, gaining up to 0.6 sample per sample.
    s.upperHard = l - 0.6 * s.fade - 1.0;
    s.upper = std::min (s.upperHard, s.period);
    s.lower = s.upper - 2.0 * s.period;
    s.lowerHard = s.lower - 2.0 * s.period;
    return s;
}
