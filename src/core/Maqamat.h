#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>

/** The scale degrees of one maqam, in cents above the root: 7, 8 or 12 values, ascending. */
struct CentsList
{
    static constexpr int capacity = 12;

    constexpr CentsList (std::initializer_list<double> list)
    {
        for (double c : list)
            if (count < capacity)
                values[count++] = c;
    }

    constexpr const double* begin() const { return values; }
    constexpr const double* end() const { return values + count; }
    constexpr int size() const { return count; }
    constexpr double operator[] (int i) const { return values[i]; }

    double values[capacity]{};
    int count = 0;
};

/** One entry of the maqam catalogue. Names are UTF-8. */
struct Maqam
{
    const char* nameAr;
    const char* nameEn;
    const char* familyAr; ///< menu section; a family is a run of consecutive entries with the same name
    const char* familyEn;
    CentsList cents;
    bool hasQuarterTones; ///< informative: some degree is not a multiple of 100 cents
    /** Where the tonic (qarar) lies, cents above the root: 0 (the root) for most entries; the Sikah
        family's tonic is its degree at 1150 cents, a quarter tone below the root. */
    double tonicCents = 0.0;
};

/** Number of quarter-tone steps in an octave; step k lies k x 50 cents above the root. */
constexpr int kNumSteps = 24;

/** Step flags of the 24 quarter-tone steps above the root. */
using StepPattern = std::array<bool, kNumSteps>;

/** The catalogue. Its order is part of every saved state (the "maqam" parameter stores a position),
    so entries are only ever appended, never moved. */
extern const std::array<Maqam, 56> kMaqamat;

/** Flag k is set when some degree of the entry lies on step k (1200 cents wraps to step 0). */
StepPattern stepPattern (const Maqam& maqam);

/** The same flags as a mask: bit k is step k. */
std::uint32_t stepMask (const Maqam& maqam);

/** Position of the entry with this exact English name, or -1 if there is none. */
int maqamIndexOf (const char* nameEn);

/** Position of the default entry ("Sikah"), or 0 if the catalogue had none. */
int defaultMaqamIndex();
