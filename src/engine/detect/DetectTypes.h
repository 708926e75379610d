#pragma once

#include <cstdint>

/** Plain data exchanged with the maqam detector. Pitch positions are in cents above C on the
    A4 = 440 Hz grid, wrapped to [0, 1200) unless said otherwise. */
namespace Detect
{
/** Most scale entries the detector accepts, and most scale degrees per entry. */
inline constexpr int maxEntries = 64;
inline constexpr int maxDegrees = 12;
/** Most catalogue names one candidate carries (entries sharing a step set). */
inline constexpr int maxNamesPerCandidate = 8;
/** Candidates kept in a result. */
inline constexpr int maxCandidates = 8;
/** Quarter-tone steps per octave. */
inline constexpr int numSteps = 24;
/** C0 at A4 = 440 Hz (440 x 2^(-57/12)): where pitch classes count from. */
inline constexpr double c0Hz = 16.351597831287414;

/** A 1-cent histogram bin wrapped into the octave [0, 1200). */
inline int wrapBin (long long bin)
{
    const long long m = bin % 1200;
    return (int) (m < 0 ? m + 1200 : m);
}

/** One scale as the caller's catalogue defines it: degrees in cents above the root (ascending,
    0 <= c < 1200 after wrapping) and the degree that is the tonic, in cents above the root. */
struct ScaleEntry
{
    double cents[maxDegrees]{};
    int numDegrees = 0;
    double tonicCents = 0.0;
};

/** One step's measured intonation: the median deviation of the stable pitches nearest that step. */
struct StepIntonation
{
    bool measured = false;
    float cents = 0.0f;     ///< median deviation from the step's nominal place (only if measured)
    std::int32_t count = 0; ///< stable analyses that fell nearest this step
};

/** A proposal: a step set (with every catalogue entry that has it), where its tonic lies, and the
    root and reference pitch that put that tonic exactly on its step. */
struct Candidate
{
    std::int32_t entries[maxNamesPerCandidate]{}; ///< catalogue positions, ascending
    std::int32_t numEntries = 0;
    double tonicHz = 0.0;         ///< in the octave where the tonic was sung most
    double tonicCents = 0.0;      ///< pitch class of the tonic
    std::int32_t root = 0;        ///< 0 = C ... 11 = B
    double tuningHz = 440.0;      ///< A4 that puts the root step exactly under the measured root
    double score = 0.0;           ///< template correlation plus resting-note evidence
    double confidence = 0.0;      ///< 0..1: that both the tonic and the maqam are right
    double tonicConfidence = 0.0; ///< 0..1: that the tonic is right
    double maqamConfidence = 0.0; ///< 0..1: that the maqam is right
    bool stepEnabled[numSteps]{};
    StepIntonation intonation[numSteps]; ///< measured only for the best candidate
};

/** Everything the detector has decided so far; a fixed size, so it can be copied between threads. */
struct Result
{
    Candidate candidates[maxCandidates];
    std::int32_t numCandidates = 0; ///< 0 while there is not enough evidence
    double stableSeconds = 0.0;     ///< stable voiced pitch heard so far
    std::int32_t restingNotes = 0;  ///< phrase endings heard so far (the final note included)
    double evidence = 0.0;          ///< 0..1: grows as stable pitch accumulates
    std::uint32_t round = 0;        ///< evaluations published so far
    std::int64_t analyses = 0;      ///< analyses pushed when this round took its copy of the evidence
    bool uncertain = false;         ///< the best candidate's confidence is below the detector's threshold
    /** The best candidate's steps that were not sung; when more than the detector allows are missing,
        the take does not show enough of a scale to name a maqam (scaleIncomplete, confidence 0). */
    bool missingSteps[numSteps]{};
    bool scaleIncomplete = false;
    /** The take's final note (once the input reached its end), in Hz; 0 when there is none. */
    double finalHz = 0.0;
};
} // namespace Detect
