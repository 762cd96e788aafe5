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
    std::vector<double> error(ideal.size(), -1), late(ideal.size(), std::nan(""));
    std::vector<bool> used(heard.size(), false);
    for (const Pair& p : pairs) {
        if (error[p.in] >= 0 || used[p.out]) continue;
        error[p.in] = p.distance * 1000;
        late[p.in] = (heard[p.out] - ideal[p.in]) * 1000;
        used[p.out] = true;
    }
    r.expected = int(ideal.size());
    for (size_t i = 0; i < ideal.size(); ++i) {
        if (error[i] < 0) ++r.missing, r.missingTimes.push_back(ideal[i]);
        r.errorsMs.push_back(error[i] < 0 ? windowMs : error[i]);
        r.strengths.push_back(strength[i]);
        r.signedMs.push_back(late[i]);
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

namespace {

// The signal above 2 kHz: a fourth-order Butterworth high-pass (two biquads).
std::vector<float> highBand(const std::vector<float>& x, int rate) {
    std::vector<float> y(x);
    for (const double q : {0.54119610, 1.30656296}) {
        const double w = 2 * std::numbers::pi * 2000 / rate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, b1 = -(1 + c) / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (float& v : y) {
            const double out = b0 * v + b1 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = out;
            v = float(out);
        }
    }
    return y;
}

// Running sums of squares, so the mean square of any stretch is two reads.
struct Energy {
    std::vector<double> sum{0.0};
    explicit Energy(const std::vector<float>& x) {
        sum.reserve(x.size() + 1);
        for (const float v : x) sum.push_back(sum.back() + double(v) * v);
    }
    long size() const { return long(sum.size()) - 1; }
    // Mean square of [from, from + length), the part outside the signal as silence.
    double mean(long from, long length) const {
        const long a = std::clamp(from, 0L, size()), b = std::clamp(from + length, 0L, size());
        return (sum[size_t(b)] - sum[size_t(a)]) / double(length);
    }
};

}  // namespace

HighBandFaults highBandFaults(const float* inputStereo, long inputFrames, const float* renderStereo, long renderFrames,
                              int rate, double tempo) {
    HighBandFaults r;
    const std::vector<float> inMono = monoOf(inputStereo, inputFrames);
    const Energy inAll(inMono), in(highBand(inMono, rate)), out(highBand(monoOf(renderStereo, renderFrames), rate));
    const long window = std::lround(0.002 * rate);
    const int step = std::max(1, int(std::lround(0.00025 * rate)));  // the envelopes' grid, 0.25 ms
    const int ms = 4;                                                 // grid steps in a millisecond
    double loudest = 0;
    for (long i = 0; i + window <= inputFrames; i += window / 2) loudest = std::max(loudest, inAll.mean(i, window));
    const double floor = loudest * 1e-7;  // -70 dB
    // High-band level of a 2-ms window starting at each grid step.
    auto envelope = [&](const Energy& e) {
        std::vector<double> env(size_t(e.size() / step + 1));
        for (size_t k = 0; k < env.size(); ++k) env[k] = e.mean(long(k) * step, window);
        return env;
    };
    const std::vector<double> inEnv = envelope(in), outEnv = envelope(out);
    auto inAt = [&](long k) { return k >= 0 && k < long(inEnv.size()) ? inEnv[size_t(k)] : 0.0; };
    std::vector<double> inAmp(inEnv.size()), outAmp(outEnv.size());
    for (size_t k = 0; k < inEnv.size(); ++k) inAmp[k] = std::sqrt(inEnv[k]);
    for (size_t k = 0; k < outEnv.size(); ++k) outAmp[k] = std::sqrt(outEnv[k]);

    // The local alignment of the render's window k: the shift (grid steps) of
    // the input whose high-band envelope over the 20 ms around matches the
    // render's best. The 2 ms either side of the window are left out of the
    // match, so a click as loud as the onset beside it cannot pull the input's
    // onset onto itself.
    const int reach = 15 * ms, half = 10 * ms, own = 2 * ms;
    auto alignment = [&](long k) {
        const long mapped = std::lround(double(k) * tempo);
        double best = 0;
        int shift = 0;
        // Nearest the ideal place first, so an even match (an empty input) keeps it.
        for (int t = 0; t <= 2 * reach; ++t) {
            const int s = t % 2 ? (t + 1) / 2 : -t / 2;
            double dot = 0, norm = 0;
            for (long j = -half; j <= half; ++j) {
                const long o = k + j, i = mapped + s + j;
                if (std::abs(j) <= own || o < 0 || o >= long(outAmp.size()) || i < 0 || i >= long(inAmp.size())) continue;
                dot += outAmp[size_t(o)] * inAmp[size_t(i)];
                norm += inEnv[size_t(i)];
            }
            const double score = norm > 0 ? dot / std::sqrt(norm) : 0;
            if (score > best * (1 + 1e-6)) best = score, shift = s;
        }
        return mapped + shift;
    };

    const long edge = 100 * ms, last = long(outEnv.size()) - edge;
    double lastClick = -1;
    // The run of gap-fill windows under way (seconds), and where the last counted one ended.
    double runStart = -1, runEnd = -1, lastFill = -1;
    auto closeRun = [&] {
        if (runStart >= 0 && runEnd - runStart >= 0.004) {
            if (lastFill < 0 || runStart - lastFill > 0.010) r.gapFillTimes.push_back(runStart);
            lastFill = runEnd;
        }
        runStart = runEnd = -1;
    };
    for (long k = edge; k < last; k += 2) {
        const double level = outEnv[size_t(k)];
        if (level <= 10 * floor) continue;
        // Quick test first: no shift at all puts the input this low.
        const long mapped = std::lround(double(k) * tempo);
        double lowest = 1e30;
        for (long i = mapped - reach - ms; i <= mapped + reach + ms; ++i) lowest = std::min(lowest, inAt(i));
        if (level <= 10 * std::max(floor, lowest)) continue;
        const long aligned = alignment(k);
        double reference = floor;
        for (long d = -ms; d <= ms; ++d) reference = std::max(reference, inAt(aligned + d));
        if (level <= 10 * reference) continue;
        const long at = k * step;
        const double seconds = double(at) / rate;
        // A transient rises 6 dB over the render's own high band of the 10 ms
        // before it (1 ms apart from it); what follows a click for 10 ms is its own.
        const bool rising = level > 4 * out.mean(at - 11 * window / 2, 5 * window);
        if (rising) {
            if (lastClick < 0 || seconds - lastClick > 0.005) {
                r.clickTimes.push_back(seconds);
                double ahead = 0;
                for (long d = 1; d <= 8 * ms && k + d < long(outEnv.size()); ++d) ahead = std::max(ahead, outEnv[size_t(k + d)]);
                if (ahead <= 4 * level) r.loudClickTimes.push_back(seconds);
            }
            lastClick = seconds;
        } else if (lastClick < 0 || seconds - lastClick > 0.010) {
            // Gap fill lasts: a run of windows at most 1 ms apart spanning 4 ms
            // or more. Shorter ones are a buzzy tone's pulses falling elsewhere
            // in its period than the input's, which no ear takes for a gap filled.
            if (runStart >= 0 && seconds - runEnd > 0.001) closeRun();
            if (runStart < 0) runStart = seconds;
            runEnd = seconds;
        }
    }
    closeRun();
    r.clicks = int(r.clickTimes.size());
    r.loudClicks = int(r.loudClickTimes.size());
    r.gapFills = int(r.gapFillTimes.size());
    r.minutes = std::max(0.0, double(last - edge) * step / rate / 60);
    return r;
}

namespace {

// The power of both channels summed over blocks of `block` frames.
std::vector<double> blockPower(const float* stereo, long frames, long block) {
    std::vector<double> out(size_t(std::max(0L, frames / block)));
    for (size_t b = 0; b < out.size(); ++b) {
        double sum = 0;
        for (const float* s = stereo + 2 * long(b) * block; s < stereo + 2 * (long(b) + 1) * block; ++s) sum += double(*s) * *s;
        out[b] = sum;
    }
    return out;
}

// Mean square of windows `length` blocks long, one starting at every block.
std::vector<double> windowLevels(const std::vector<double>& blocks, long length, long block) {
    std::vector<double> out;
    double sum = 0;
    for (long b = 0; b < long(blocks.size()); ++b) {
        sum += blocks[size_t(b)];
        if (b >= length) sum -= blocks[size_t(b - length)];
        if (b >= length - 1) out.push_back(std::max(0.0, sum) / double(2 * length * block));
    }
    return out;
}

// The render's constant offset (seconds): the shift within +-50 ms, a block
// apart, whose input level envelope (dB, floored 60 dB under the loudest)
// correlates best with the render's read at the ideal place. The input's
// windows (`in`) span as much of the track as the render's (`out`) do, so a
// plain resampling reads as no offset whatever its tempo; both start at every
// block, their centres `inCentre` and `outCentre` seconds in.
double constantOffset(const std::vector<double>& in, const std::vector<double>& out, double blockSeconds, double inCentre,
                      double outCentre, double tempo, double loudest) {
    const double floor = loudest * 1e-6;
    auto db = [&](double v) { return 10 * std::log10(std::max(v, floor)); };
    std::vector<double> inDb(in.size()), outDb;
    for (size_t k = 0; k < in.size(); ++k) inDb[k] = db(in[k]);
    const long stride = 5;  // render windows 2.5 ms apart are enough to follow the envelope
    for (size_t k = 0; k < out.size(); k += stride) outDb.push_back(db(out[k]));
    const int reach = int(std::lround(0.050 / blockSeconds));
    double best = -2, offset = 0;
    for (int t = 0; t <= 2 * reach; ++t) {
        const int s = t % 2 ? (t + 1) / 2 : -t / 2;  // nearest none first, so a tie keeps it
        double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
        long n = 0;
        for (size_t j = 0; j < outDb.size(); ++j) {
            // Window j's centre, less the shift, at the tempo; the input window centred there.
            const double place = ((double(j * stride) - s) * blockSeconds + outCentre) * tempo;
            const long i = std::lround((place - inCentre) / blockSeconds);
            if (i < 0 || i >= long(inDb.size())) continue;
            const double x = outDb[j], y = inDb[size_t(i)];
            sx += x, sy += y, sxx += x * x, syy += y * y, sxy += x * y, ++n;
        }
        if (n < 2) continue;
        const double cov = sxy - sx * sy / double(n), vx = sxx - sx * sx / double(n), vy = syy - sy * sy / double(n);
        const double r = vx > 0 && vy > 0 ? cov / std::sqrt(vx * vy) : 0;
        if (r > best + 1e-9) best = r, offset = s * blockSeconds;
    }
    return offset;
}

}  // namespace

Holes findHoles(const float* inputStereo, long inputFrames, const float* renderStereo, long renderFrames, int rate,
                double tempo) {
    Holes h;
    // Blocks of 0.5 ms; windows of 20 of them (10 ms), judged 5 apart (2.5 ms).
    const long block = std::max(1L, std::lround(0.0005 * rate)), length = 20, step = 5;
    const double blockSeconds = double(block) / rate, stepSeconds = step * blockSeconds;
    const std::vector<double> inBlocks = blockPower(inputStereo, inputFrames, block);
    const std::vector<double> in = windowLevels(inBlocks, length, block);
    const std::vector<double> out = windowLevels(blockPower(renderStereo, renderFrames, block), length, block);
    if (in.empty() || out.empty()) return h;
    const double loudest = *std::max_element(in.begin(), in.end());
    if (loudest <= 0) return h;
    const double centre = length * blockSeconds / 2;
    {
        const long spanned = std::max(1L, std::lround(double(length) * tempo));
        h.offset = constantOffset(windowLevels(inBlocks, spanned, block), out, blockSeconds, spanned * blockSeconds / 2, centre,
                                  tempo, loudest);
    }
    const double judged = loudest * std::pow(10.0, -3.5), under = std::pow(10.0, -0.8);  // 35 dB, 8 dB
    const long edge = std::lround(0.100 / stepSeconds);
    const long count = (long(out.size()) + step - 1) / step;
    int run = 0;
    double runStart = 0, runDepth = 0;
    auto close = [&] {
        if (run >= 5) {
            h.times.push_back(runStart);
            h.depthsDb.push_back(runDepth);
            h.lengthsMs.push_back(run * stepSeconds * 1000);
        }
        run = 0, runDepth = 0;
    };
    for (long k = edge; k < count - edge; ++k) {
        const double level = out[size_t(step * k)];
        const double at = double(k) * stepSeconds + centre;
        // The input's quietest window (2.5 ms apart) within 10 ms of the place.
        const long nearest = std::lround(((at - h.offset) * tempo - centre) / stepSeconds) * step;
        double quietest = -1;
        bool inside = true;
        for (long d = -4; d <= 4 && inside; ++d) {
            const long i = nearest + step * d;
            inside = i >= 0 && i < long(in.size());
            if (inside) quietest = quietest < 0 ? in[size_t(i)] : std::min(quietest, in[size_t(i)]);
        }
        if (!inside || quietest < judged || level > quietest * under) {
            close();
            continue;
        }
        if (run == 0) runStart = at;
        ++run;
        runDepth = std::max(runDepth, 10 * std::log10(quietest / std::max(level, quietest * 1e-12)));
    }
    close();
    h.holes = int(h.times.size());
    h.minutes = std::max(0.0, double(count - 2 * edge) * stepSeconds / 60);
    return h;
}

double spuriousPeakDb(const float* interleavedStereo, long frames, const Material& m) {
    const std::vector<float> x = monoOf(interleavedStereo, frames);
    constexpr int n = 16384;
    const long from = long(0.3 * m.rate), to = frames - long(0.3 * m.rate);
    if (to - from < n) return 0;
    float* in = fftwf_alloc_real(n);
    fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, spectrum, FFTW_ESTIMATE);
    std::vector<double> power(n / 2 + 1, 0.0);
    for (long start = from; start + n <= to; start += n / 4) {
        for (int k = 0; k < n; ++k) {
            const double p = 2 * std::numbers::pi * k / (n - 1);
            const double w = 0.35875 - 0.48829 * std::cos(p) + 0.14128 * std::cos(2 * p) - 0.01168 * std::cos(3 * p);
            in[k] = float(w * x[size_t(start + k)]);
        }
        fftwf_execute(plan);
        for (int b = 0; b <= n / 2; ++b) power[size_t(b)] += double(spectrum[b][0]) * spectrum[b][0] + double(spectrum[b][1]) * spectrum[b][1];
    }
    fftwf_destroy_plan(plan);
    fftwf_free(in);
    fftwf_free(spectrum);
    const double binHz = double(m.rate) / n;
    double tone = 0, spurious = 0;
    for (int b = 1; b < n / 2; ++b) {
        const double hz = b * binHz;
        const bool near = std::any_of(m.tones.begin(), m.tones.end(), [&](double f) { return std::fabs(hz - f) <= 25; });
        if (near) tone = std::max(tone, power[size_t(b)]);
        else if (hz >= 30 && power[size_t(b)] >= power[size_t(b - 1)] && power[size_t(b)] >= power[size_t(b + 1)])
            spurious = std::max(spurious, power[size_t(b)]);
    }
    return tone > 0 ? 10 * std::log10(std::max(spurious, tone * 1e-15) / tone) : 0;
}

}  // namespace velmora::test
