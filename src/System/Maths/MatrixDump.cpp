// Diagnostic print of a transform, one row per line.
#include "system/Maths.h"

void MAm4::dump(std::FILE* out) const {
    for (int r = 0; r < 4; ++r)
        std::fprintf(out, " [ %Lf %Lf %Lf %Lf ]\n ", (long double)m_Matrix.col[0][r], (long double)m_Matrix.col[1][r],
                     (long double)m_Matrix.col[2][r], (long double)m_Matrix.col[3][r]);
}
