#pragma once

#include "editor/CentsScaleBar.h"

namespace editortest
{
/** A row of the step strip's scale cells (at the strip's usual height, 102: the row spans y = 60..102). */
constexpr int kScaleRowY = 80;

/** The middle of column k of a strip. */
inline int scaleColumnX (const CentsScaleBar& bar, int k)
{
    return (int) bar.cellArea (k, true).getCentreX();
}
} // namespace editortest
