#pragma once

#include <cmath>
#include <utility>

/** Solves the N x N normal equations of a small least-squares fit, m x = m[.][N], by elimination with partial
    pivoting; false when they are singular. Allocates nothing: the live centre fits on the audio thread and
   the look-ahead's whole-note fits share it. */
template <int N>
bool solveNormalEquations (const double (&m)[N][N + 1], double (&x)[N])
{
    double a[N][N + 1];
    for (int i = 0; i < N; ++i)
        for (int j = 0; j <= N; ++j)
            a[i][j] = m[i][j];
    for (int col = 0; col < N; ++col)
    {
        int pivot = col;
        for (int r = col + 1; r < N; ++r)
            if (std::abs (a[r][col]) > std::abs (a[pivot][col]))
                pivot = r;
        if (!(std::abs (a[pivot][col]) > 1e-9))
            return false;
        for (int j = 0; j <= N; ++j)
            std::swap (a[col][j], a[pivot][j]);
        for (int r = 0; r < N; ++r)
            if (r != col)
            {
                const double f = a[r][col] / a[col][col];
                for (int j = col; j <= N; ++j)
                    a[r][j] -= f * a[col][j];
            }
    }
    for (int i = 0; i < N; ++i)
        x[i] = a[i][N] / a[i][i];
    return true;
}
