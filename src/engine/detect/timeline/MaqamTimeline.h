#pragma once

#include "engine/detect/DetectTypes.h"
#include "engine/detect/timeline/ScaleKeys.h"

#include <cstdint>
#include <string>
#include <vector>

/** The maqamat of a recorded take, in order: its sections, each with its maqam, tonic and confidence.

    Fed the same tracker analyses as the whole-take detector, then finished with the whole take's
    detection, whose tuning sets the singer's grid. The take is cut into phrases at its rests
    (PhraseSplitter), each phrase is scored against every step set at every place on that grid
    (ScaleKeys), and SectionSegmenter finds the sections; a change of jins on the same tonic changes
    the step set, so it counts. Each section is then named by the detector itself over that stretch
    (its phrase endings and, for the last, the take's final tell its tonic; its confidence is the
    detector's). Neighbours in one family on the same tonic (sameFamily: a seyir visits the upper
    register with other ajnas) are one section, and so is a section whose own detection ranks a
    neighbour's maqam within the confidences' softmax width of its best: it has not beaten the maqam
    around it. A phrase speaks against the whole take's scale for at most one change, so a section is
    preferred phrase after phrase, never carried by one or two phrases that fit another scale.

    A section sings only part of its maqam's steps, often not the degree that tells two entries of one
    family apart (Rast's B half-flat beside its B flat, Hijaz's second sixth): the scale fit then
    prefers the entry without it. Where the section's sung steps (those holding sungShare of its stable
    pitch) do not tell the detector's entry from another on the same tonic, the section keeps the whole
    take's maqam if that one agrees on every sung step, else takes the earliest catalogue entry with the
    same jins on the tonic that does (the catalogue lists each family's principal maqam first): a
    musician calls a Rast section Rast until a note says otherwise. The whole take's maqam is named so
    too, by the steps sung in the whole take, for this comparison only: a timeline of one section is
    the detector's answer as it is.

    Sections last at least minSectionSeconds: three or four phrases of a typical 4-5 s, and 8-10 s of
    stable pitch, what the detector needs to name a scale with some confidence (it proposes nothing
    below 5 s of it); a stretch shorter than that is an excursion (an odd phrase, a passing jins),
    not a section. A take shorter than two sections, or one the detector could not name, is one
    section: the whole-take answer, with the reason in note().

    For offline use: push() records the analyses (about 8 bytes per 3 ms) and allocates. */
class MaqamTimeline
{
public:
    struct Section
    {
        double startSeconds = 0.0, endSeconds = 0.0;
        std::int64_t startAnalysis = 0, endAnalysis = 0; ///< [start, end)
        /** The section's maqam: the detector's best candidate over the section (its confidences
            too), or, where the detector could not name it, the reading of its scale the phrase
            endings point to, with confidence 0. */
        Detect::Candidate candidate;
        bool named = true;      ///< false in that second case
        bool uncertain = false; ///< the detector marked it uncertain (or could not name it)
        double stableSeconds = 0.0;
    };

    void prepare (const Detect::ScaleEntry* entries, int numEntries, double analysesPerSecond);

    /** One analysis, as given to the detector. */
    void push (double hz, double confidence);

    /** The take ended. whole: the detection of the whole take (with at least one candidate, or the
        timeline stays empty). */
    const std::vector<Section>& finish (const Detect::Result& whole);

    const std::vector<Section>& sections() const { return result; }

    /** Why the timeline is a single section when it had to be (empty otherwise). */
    const std::string& note() const { return why; }

    double minSectionSeconds = 15.0;
    /** Seconds of stable pitch on a degree the other scale lacks that a change must be worth
        (SectionFollower::switchSeconds). Less than live, where nothing else holds a change back: here
        the minimum length already keeps an odd phrase from being a section, and a section of 20 s
        sings its characteristic degree for a second or two (one of seven or eight degrees of about
        14 s of stable pitch), which must pay for its two changes. A passing note or an ornament
        lasts 0.1-0.3 s. */
    double switchSeconds = 0.5;

    /** Two maqamat on the same tonic (within 25 cents) with the same jins on it (the same steps up to
        the fourth above): one family, whatever their upper register. */
    static bool sameFamily (const Detect::Candidate& a, const Detect::Candidate& b, double gridCents);

    /** A step holding less than this share of a section's stable pitch is not sung in it (see
        ScaleKeys::sungShare). */
    double sungShare = ScaleKeys::sungShare;

    double analysesPerSecond() const { return perSecond; }

private:
    const Detect::ScaleEntry* catalogue = nullptr;
    int catalogueSize = 0;
    double perSecond = 333.0;
    std::vector<float> hz, confidence;
    std::vector<Section> result;
    std::string why;

    Section detectSection (std::int64_t first, std::int64_t end, bool last, const Detect::Result& whole,
                           Detect::Result& heard) const;
    /** The earliest entry with c's jins on its tonic that corrects the sung steps as c does (c's own
        when none comes before it). */
    int principalEntry (const Detect::Candidate& c, std::uint32_t sung, double gridCents) const;
    /** Names a section as a musician would where its own steps do not tell two entries apart; take:
        the whole take's maqam, so named. */
    void nameBySungSteps (Section& s, const float* stepMass, const Detect::Candidate& take,
                          double gridCents) const;
    Detect::Candidate asEntry (int entry, const Detect::Candidate& at) const;

public:
    /** A candidate's steps as positions on a quarter-tone grid gridCents off A4 = 440 Hz (bit k: k x 50
        cents above C): two candidates with the same positions correct every note alike. */
    static std::uint32_t absoluteSet (const Detect::Candidate& c, double gridCents);
};
