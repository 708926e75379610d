#pragma once

namespace editortest
{
/** Where the step strip's scale cells are at the default size: column k of the scale row spans
    x = 48 + 28.67 k .. + 28.67; the row spans y = 60..102. */
constexpr int kScaleRowY = 80;
inline int scaleColumnX (int k)
{
    return 48 + (int) (28.67 * k + 14.0);
}
} // namespace editortest
