#pragma once

namespace velmora::rt {

// The modified Bessel function I0 by its power series (quick to converge for
// a Kaiser window's arguments, and far cheaper than the general library
// function).
inline double besselI0(double x) {
    double sum = 1, term = 1;
    for (int k = 1; k < 60 && term > 1e-17 * sum; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

}  // namespace velmora::rt
