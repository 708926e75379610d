#pragma once

#include "Maqamat.h"
#include "detect/DetectTypes.h"

#include <array>

/** The maqam catalogue as the detector takes it: each entry's degrees and its tonic. The tonic is
    degree 0 (the root), except in the Sikah family, whose tonic is the degree at 1150 cents, a
    quarter tone below the root. */
namespace DetectCatalogue
{
/** Tonic of one catalogue entry, in cents above its root. */
double tonicCents (const Maqam& maqam);

/** kMaqamat as detector entries, by catalogue position. */
const std::array<Detect::ScaleEntry, 56>& entries();
} // namespace DetectCatalogue
