#pragma once
#include <cmath>

namespace velmora::rt {

namespace correlation_detail {
using v8sf = float __attribute__((vector_size(32)));
}

// The sum of squares of 8 * `vectors` samples.
inline float sumOfSquares(const float* x, int vectors) {
    correlation_detail::v8sf acc = {};
    for (int v = 0; v < vectors; ++v) {
        correlation_detail::v8sf a;
        __builtin_memcpy(&a, x + 8 * v, sizeof a);
        acc += a * a;
    }
    float sum = 0;
    for (int k = 0; k < 8; ++k) sum += acc[k];
    return sum;
}

// The normalised cross-correlation of 8 * `vectors` samples of `ref` (whose
// sum of squares is `refNorm`) and `x`.
inline float correlation(const float* ref, float refNorm, const float* x, int vectors) {
    correlation_detail::v8sf dot = {}, norm = {};
    for (int v = 0; v < vectors; ++v) {
        correlation_detail::v8sf a, b;
        __builtin_memcpy(&a, ref + 8 * v, sizeof a);
        __builtin_memcpy(&b, x + 8 * v, sizeof b);
        dot += a * b;
        norm += b * b;
    }
    float d = 0, n = 0;
    for (int k = 0; k < 8; ++k) d += dot[k], n += norm[k];
    return d / std::sqrt(n * refNorm + 1e-18f);
}

}  // namespace velmora::rt
