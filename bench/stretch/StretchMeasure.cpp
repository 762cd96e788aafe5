#include "StretchMeasure.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace velmora::test {

namespace {

constexpr int kWindow = 512, kHop = 32, kLag = 6, kBins = kWindow / 2;

std::vector<float> monoOf(const float* stereo, long frames) {
    std::vector<float> mono(size_t(std::max(0L, frames)));
    for (long i = 0; i < frames; ++i) mono[size_t(i)] = 0.5f * (stereo[2 * i] + stereo[2 * i + 1]);
    return mono;
}

}  // namespace

std::vector<Onset> detectOnsets(const float* interleavedStereo, long frames, int rate) {
    const std::vector<float> mono = monoOf(interleavedStereo, frames);
    const long count = frames / kHop;
    std::vector<Onset> onsets;
    if (count < 4 * kLag) return onsets;
    float* in = fftwf_alloc_real(kWindow);
    fftwf_complex* spectrum = fftwf_alloc_complex(kBins + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(kWindow, in, spectrum, FFTW_ESTIMATE);
    std::vector<float> hann(kWindow);
    for (int k = 0; k < kWindow; ++k) hann[size_t(k)] = float(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (k + 0.5) / kWindow));
    // Log magnitudes of every frame (frame i is centred on sample i * kHop).
    std::vector<float> logMag(size_t(count) * kBins);
    for (long i = 0; i < count; ++i) {
        for (int k = 0; k < kWindow; ++k) {
            const long s = i * kHop - kWindow / 2 + k;
            in[k] = s >= 0 && s < frames ? mono[size_t(s)] * hann[size_t(k)] : 0.0f;
        }
        fftwf_execute(plan);
        float* row = logMag.data() + size_t(i) * kBins;
        for (int b = 0; b < kBins; ++b) row[b] = std::log1p(100.0f * std::hypot(spectrum[b + 1][0], spectrum[b + 1][1]));
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(spectrum);
    std::vector<double> flux(size_t(count), 0.0);
    for (long i = kLag; i < count; ++i) {
        const float* now = logMag.data() + size_t(i) * kBins;
        const float* before = logMag.data() + size_t(i - kLag) * kBins;
        double f = 0;
        for (int b = 0; b < kBins; ++b) {
            const float ref = std::max({before[b], before[std::max(0, b - 1)], before[std::min(kBins - 1, b + 1)]});
            f += std::max(0.0f, now[b] - ref);
        }
        flux[size_t(i)] = f;
    }
    // A peak counts when it is the largest within 10 ms, stands well above
    // the mean of the 100 ms before it, and comes 25 ms after the last one.
    const long near = long(0.010 * rate / kHop), before = long(0.100 * rate / kHop), apart = long(0.025 * rate / kHop);
    long last = -apart;
    for (long i = kLag + 1; i + 1 < count; ++i) {
        const double f = flux[size_t(i)];
        bool peak = f > 0;
        for (long j = std::max(0L, i - near); peak && j <= std::min(count - 1, i + near); ++j)
            peak = j == i || flux[size_t(j)] < f || (flux[size_t(j)] == f && j > i);
        if (!peak) continue;
        double mean = 0;
        const long from = std::max(0L, i - before);
        for (long j = from; j < i - near; ++j) mean += flux[size_t(j)];
        mean /= double(std::max(1L, i - near - from));
        if (f < 1.6 * mean + 6.0) continue;
        const double a = flux[size_t(i - 1)], c = flux[size_t(i + 1)];
        const double shift = (a - 2 * f + c) < 0 ? 0.5 * (a - c) / (a - 2 * f + c) : 0.0;
        // Of two peaks closer than 25 ms, the stronger is the onset.
        if (i - last < apart) {
            if (f <= onsets.back().strength) continue;
            onsets.pop_back();
        }
        onsets.push_back({(double(i) + shift) * kHop / rate, f});
        last = i;
    }
    return onsets;
}

OnsetTiming compareOnsets(const std::vector<Onset>& input, const std::vector<Onset>& output, double tempo,
                          double outputSeconds, double windowMs, double minStrength) {
    OnsetTiming r;
    const double edge = 0.1, window = windowMs / 1000;
    std::vector<double> ideal;
    std::vector<double> strength;
    for (const Onset& o : input) {
        const double t = o.time / tempo;
        if (t > edge && t < outputSeconds - edge) ideal.push_back(t), strength.push_back(o.strength);
    }
    std::vector<double> heard, heardStrength;
    for (const Onset& o : output)
        if (o.strength >= minStrength && o.time > edge - window && o.time < outputSeconds - edge + window)
            heard.push_back(o.time), heardStrength.push_back(o.strength);
    struct Pair {
        double distance;
        size_t in, out;
    };
    std::vector<Pair> pairs;
    for (size_t i = 0; i < ideal.size(); ++i) {
        double reach = window;
        if (i > 0) reach = std::min(reach, (ideal[i] - ideal[i - 1]) / 2);
        if (i + 1 < ideal.size()) reach = std::min(reach, (ideal[i + 1] - ideal[i]) / 2);
        for (size_t j = 0; j < heard.size(); ++j)
            if (std::fabs(heard[j] - ideal[i]) <= reach) pairs.push_back({std::fabs(heard[j] - ideal[i]), i, j});
    }
    std::sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.distance < b.distance; });
    std::vector<double> error(ideal.size(), -1);
    std::vector<bool> used(heard.size(), false);
    for (const Pair& p : pairs) {
        if (error[p.in] >= 0 || used[p.out]) continue;
        error[p.in] = p.distance * 1000;
        used[p.out] = true;
    }
    r.expected = int(ideal.size());
    for (size_t i = 0; i < ideal.size(); ++i) {
        if (error[i] < 0) ++r.missing, r.missingTimes.push_back(ideal[i]);
        r.errorsMs.push_back(error[i] < 0 ? windowMs : error[i]);
        r.strengths.push_back(strength[i]);
    }
    for (size_t j = 0; j < heard.size(); ++j)
        if (!used[j] && heard[j] > edge && heard[j] < outputSeconds - edge) {
            ++r.extra;
            r.extraTimes.push_back(heard[j]);
            r.extraStrengths.push_back(heardStrength[j]);
        }
    return r;
}

int dropMergedOnsets(OnsetTiming& t, const std::vector<double>& truth, const std::vector<Onset>& input, double tempo,
                     double windowMs) {
    const double window = windowMs / 1000;
    std::vector<double> merged;  // output seconds
    for (const double at : truth) {
        const bool found = std::any_of(input.begin(), input.end(), [&](const Onset& o) { return std::fabs(o.time - at) <= window; });
        if (!found) merged.push_back(at / tempo);
    }
    int dropped = 0;
    for (size_t k = 0; k < t.extraTimes.size();) {
        auto near = std::find_if(merged.begin(), merged.end(), [&](double m) { return std::fabs(m - t.extraTimes[k]) <= window; });
        if (near == merged.end()) {
            ++k;
            continue;
        }
        merged.erase(near);  // each known onset excuses one heard onset
        t.extraTimes.erase(t.extraTimes.begin() + long(k));
        t.extraStrengths.erase(t.extraStrengths.begin() + long(k));
        --t.extra;
        ++dropped;
    }
    return dropped;
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const double at = p / 100 * double(values.size() - 1);
    const size_t lo = size_t(at), hi = std::min(values.size() - 1, lo + 1);
    return values[lo] + (values[hi] - values[lo]) * (at - double(lo));
}

double vibratoErrorCents(const float* interleavedStereo, long frames, const Material& m, double tempo) {
    const std::vector<float> x = monoOf(interleavedStereo, frames);
    const int window = 1024, hop = m.rate / 100;
    const int minLag = int(m.rate / (m.vibratoBase * 1.5)), maxLag = int(m.rate / (m.vibratoBase / 1.5));
    std::vector<double> d(size_t(maxLag) + 2);
    double sum = 0;
    long n = 0;
    for (long start = long(0.2 * m.rate); start + window + maxLag + 1 < frames - long(0.2 * m.rate); start += hop) {
        // The cumulative-mean-normalised difference of the frame with itself
        // lagged, its first deep dip the period.
        double running = 0;
        for (int lag = 1; lag <= maxLag + 1; ++lag) {
            double s = 0;
            for (int k = 0; k < window; ++k) {
                const double diff = double(x[size_t(start + k)]) - x[size_t(start + k + lag)];
                s += diff * diff;
            }
            running += s;
            d[size_t(lag)] = s * lag / std::max(running, 1e-20);
        }
        int best = minLag;
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (d[size_t(lag)] < d[size_t(best)]) best = lag;
        const double a = d[size_t(best - 1)], b = d[size_t(best)], c = d[size_t(best + 1)];
        const double period = best + ((a - 2 * b + c) > 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0.0);
        const double heard = m.rate / period;
        const double t = (double(start) + (window + best) / 2.0) / m.rate * tempo;
        const double truth = m.vibratoBase * std::pow(2.0, m.vibratoCents / 1200 * std::sin(2 * std::numbers::pi * m.vibratoHz * t));
        const double cents = 1200 * std::log2(heard / truth);
        sum += cents * cents;
        ++n;
    }
    return n > 0 ? std::sqrt(sum / double(n)) : 0;
}

double thdnDb(const float* interleavedStereo, long frames, const Material& m) {
    const std::vector<float> x = monoOf(interleavedStereo, frames);
    const int block = 4096;
    const int basis = 1 + 2 * int(m.tones.size());
    double residual = 0, held = 0;
    for (long start = long(0.2 * m.rate); start + block < frames - long(0.2 * m.rate); start += block) {
        // Least squares: the block as a constant plus a sine and a cosine of
        // each tone (normal equations, solved by elimination).
        const size_t n = static_cast<size_t>(basis);
        std::vector<double> ata(n * n, 0.0), atb(n, 0.0), row(n, 0.0);
        auto fillRow = [&](long i) {
            row[0] = 1;
            for (size_t t = 0; t < m.tones.size(); ++t) {
                const double w = 2 * std::numbers::pi * m.tones[t] * double(i - start) / m.rate;
                row[1 + 2 * t] = std::sin(w), row[2 + 2 * t] = std::cos(w);
            }
        };
        for (long i = start; i < start + block; ++i) {
            fillRow(i);
            for (int a = 0; a < basis; ++a) {
                atb[size_t(a)] += row[size_t(a)] * x[size_t(i)];
                for (int b = 0; b < basis; ++b) ata[size_t(a * basis + b)] += row[size_t(a)] * row[size_t(b)];
            }
        }
        for (int c = 0; c < basis; ++c) {
            for (int r = c + 1; r < basis; ++r) {
                const double f = ata[size_t(r * basis + c)] / ata[size_t(c * basis + c)];
                for (int k = c; k < basis; ++k) ata[size_t(r * basis + k)] -= f * ata[size_t(c * basis + k)];
                atb[size_t(r)] -= f * atb[size_t(c)];
            }
        }
        std::vector<double> coef(static_cast<size_t>(basis), 0.0);
        for (int r = basis - 1; r >= 0; --r) {
            double s = atb[size_t(r)];
            for (int k = r + 1; k < basis; ++k) s -= ata[size_t(r * basis + k)] * coef[size_t(k)];
            coef[size_t(r)] = s / ata[size_t(r * basis + r)];
        }
        for (long i = start; i < start + block; ++i) {
            fillRow(i);
            double tone = 0;
            for (int a = 1; a < basis; ++a) tone += coef[size_t(a)] * row[size_t(a)];
            const double rest = x[size_t(i)] - coef[0] - tone;
            residual += rest * rest;
            held += tone * tone;
        }
    }
    return held > 0 ? 10 * std::log10(std::max(residual, 1e-30) / held) : 0;
}

}  // namespace velmora::test
