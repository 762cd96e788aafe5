#include "audio/analysis/BpmAnalyzer.h"

#include "audio/analysis/FftwPlanner.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace velmora {

namespace {

// Analysis frame: 512-point FFT on audio brought down to about 16-24 kHz, one
// frame every ~5.8 ms, so a beat period spans 60 to 120 envelope values.
constexpr int kFftSize = 1024;
constexpr double kFramesPerSecond = 172.0;
// The envelope is capped (about 4 MB at most); a tempo is steady long before.
constexpr double kMaxAnalysisSeconds = 15.0 * 60.0;
// Fewer seconds than this hold too few beats for a trustworthy tempo.
constexpr double kMinAnalysisSeconds = 5.0;
// Power scale before log compression: a band at -40 dBFS reads log(2).
constexpr float kLogScale = 1.0e4f;
// Mean comb strength, as a share of the envelope's energy, below which the
// audio is taken to have no steady beat.
constexpr double kMinConfidence = 0.04;
// Mean-square onset strength (in log-power units) below which the audio is
// steady: a held tone or silence, whose tiny numeric ripple is no beat.
// Music with an audible beat measures 0.02 and more.
constexpr double kMinEnvelopePower = 1e-4;

struct FftwFloatDeleter {
    void operator()(float* p) const { fftwf_free(p); }
};
struct FftwComplexDeleter {
    void operator()(fftwf_complex* p) const { fftwf_free(p); }
};
using FloatBuffer = std::unique_ptr<float[], FftwFloatDeleter>;
using ComplexBuffer = std::unique_ptr<fftwf_complex[], FftwComplexDeleter>;

FloatBuffer allocFloats(size_t n) { return FloatBuffer(fftwf_alloc_real(n)); }
ComplexBuffer allocComplex(size_t n) { return ComplexBuffer(fftwf_alloc_complex(n)); }

// Plans are made and destroyed under the program-wide planner lock.
class Plan {
public:
    Plan() = default;
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;
    ~Plan() { reset(); }
    void reset() {
        if (m_plan) {
            std::lock_guard lock(fftwPlannerMutex());
            fftwf_destroy_plan(m_plan);
            m_plan = nullptr;
        }
    }
    void makeR2c(int n, float* in, fftwf_complex* out) {
        reset();
        std::lock_guard lock(fftwPlannerMutex());
        m_plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    }
    void makeC2r(int n, fftwf_complex* in, float* out) {
        reset();
        std::lock_guard lock(fftwPlannerMutex());
        m_plan = fftwf_plan_dft_c2r_1d(n, in, out, FFTW_ESTIMATE);
    }
    bool valid() const { return m_plan != nullptr; }
    void execute() const { fftwf_execute(m_plan); }

private:
    fftwf_plan m_plan = nullptr;
};

// Value of `v` at a fractional index, linearly interpolated; 0 outside.
double sampleAt(const std::vector<double>& v, double x) {
    if (x < 0) return 0;
    const auto i = static_cast<size_t>(x);
    if (i + 1 >= v.size()) return 0;
    const double f = x - static_cast<double>(i);
    return v[i] * (1 - f) + v[i + 1] * f;
}

double foldBpm(double bpm) {
    if (!(bpm > 0) || !std::isfinite(bpm)) return 0;
    while (bpm < BpmAnalyzer::kMinBpm) bpm *= 2;
    while (bpm >= BpmAnalyzer::kMaxBpm) bpm /= 2;
    return bpm;
}

}  // namespace

struct BpmAnalyzer::Impl {
    bool validRate = false;
    int decimation = 1;
    double analysisRate = 0;  // rate after decimation
    int hop = 1;
    double fps = 0;  // envelope values per second
    size_t maxFrames = 0;

    // Decimation by averaging, then a ring of the last kFftSize samples.
    float decimSum = 0;
    int decimCount = 0;
    std::vector<float> ring;
    size_t ringPos = 0;
    size_t samplesSeen = 0;
    int sinceLastFrame = 0;

    std::vector<float> window;
    std::vector<int> bandOfBin;  // -1: bin not used
    std::vector<float> binsPerBand;
    std::vector<float> bandPower, prevLog;
    bool havePrev = false;
    FloatBuffer fftIn;
    ComplexBuffer fftOut;
    Plan framePlan;

    std::vector<float> envelope;  // onset strength, one value per frame

    explicit Impl(int sampleRate) {
        if (sampleRate < 4000 || sampleRate > 768000) return;
        validRate = true;
        decimation = std::max(1, sampleRate / 16000);
        analysisRate = static_cast<double>(sampleRate) / decimation;
        hop = std::max(1, static_cast<int>(std::lround(analysisRate / kFramesPerSecond)));
        fps = analysisRate / hop;
        maxFrames = static_cast<size_t>(kMaxAnalysisSeconds * fps);

        ring.assign(kFftSize, 0.0f);
        window.resize(kFftSize);
        for (int i = 0; i < kFftSize; ++i)
            window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2 * M_PI * i / kFftSize));

        // Third-octave bands from 40 Hz up; bins below 30 Hz carry rumble only.
        const int bins = kFftSize / 2 + 1;
        bandOfBin.assign(bins, -1);
        int lastBand = -1, bandCount = 0;
        for (int b = 1; b < bins; ++b) {
            const double hz = b * analysisRate / kFftSize;
            if (hz < 30) continue;
            const int band = std::max(0, static_cast<int>(std::floor(3 * std::log2(hz / 40.0))));
            if (band != lastBand) {
                lastBand = band;
                ++bandCount;
            }
            bandOfBin[b] = bandCount - 1;
        }
        binsPerBand.assign(bandCount, 0);
        for (int b : bandOfBin)
            if (b >= 0) binsPerBand[b] += 1;
        bandPower.assign(bandCount, 0);
        prevLog.assign(bandCount, 0);

        fftIn = allocFloats(kFftSize);
        fftOut = allocComplex(kFftSize / 2 + 1);
        framePlan.makeR2c(kFftSize, fftIn.get(), fftOut.get());
        if (!framePlan.valid()) validRate = false;
    }

    bool full() const { return envelope.size() >= maxFrames; }

    void pushSample(float s) {
        ring[ringPos] = s;
        ringPos = (ringPos + 1) % kFftSize;
        ++samplesSeen;
        if (++sinceLastFrame >= hop && samplesSeen >= static_cast<size_t>(kFftSize)) {
            sinceLastFrame = 0;
            analyseFrame();
        }
    }

    void analyseFrame() {
        float* in = fftIn.get();
        for (int i = 0; i < kFftSize; ++i) in[i] = ring[(ringPos + i) % kFftSize] * window[i];
        framePlan.execute();

        std::fill(bandPower.begin(), bandPower.end(), 0.0f);
        const fftwf_complex* out = fftOut.get();
        const float norm = 4.0f / (static_cast<float>(kFftSize) * kFftSize);
        for (size_t b = 1; b < bandOfBin.size(); ++b) {
            const int band = bandOfBin[b];
            if (band < 0) continue;
            bandPower[band] += (out[b][0] * out[b][0] + out[b][1] * out[b][1]) * norm;
        }
        // Spectral flux: the summed rise of each band's log power since the last frame.
        float flux = 0;
        for (size_t band = 0; band < bandPower.size(); ++band) {
            const float lg = std::log1p(kLogScale * bandPower[band] / binsPerBand[band]);
            if (havePrev) flux += std::max(0.0f, lg - prevLog[band]);
            prevLog[band] = lg;
        }
        havePrev = true;
        envelope.push_back(flux);
    }

    void feed(const float* x, size_t frames) {
        if (!validRate || !x) return;
        const float scale = 0.5f / static_cast<float>(decimation);
        for (size_t i = 0; i < frames && !full(); ++i) {
            float s = (x[2 * i] + x[2 * i + 1]);
            if (!std::isfinite(s)) s = 0;
            decimSum += s;
            if (++decimCount == decimation) {
                pushSample(decimSum * scale);
                decimSum = 0;
                decimCount = 0;
            }
        }
    }

    // The envelope made ready for autocorrelation: a local mean subtracted (an
    // adaptive threshold against noise and pads), negatives dropped, lightly
    // smoothed so autocorrelation peaks are a few values wide, zero mean.
    std::vector<double> preparedEnvelope() const {
        const size_t n = envelope.size();
        std::vector<double> prefix(n + 1, 0.0);
        for (size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + envelope[i];
        const size_t half = static_cast<size_t>(0.25 * fps);
        std::vector<double> rect(n);
        for (size_t i = 0; i < n; ++i) {
            const size_t a = i > half ? i - half : 0;
            const size_t b = std::min(n, i + half + 1);
            const double mean = (prefix[b] - prefix[a]) / static_cast<double>(b - a);
            rect[i] = std::max(0.0, envelope[i] - mean);
        }
        // A short Hann kernel keeps the beat-rate content and removes fast
        // ripple, such as the beating of a pad's close partials.
        static constexpr double kernel[] = {0.0625, 0.1875, 0.25, 0.25, 0.1875, 0.0625};
        constexpr int taps = 6;
        std::vector<double> out(n, 0.0);
        for (size_t i = 0; i < n; ++i)
            for (int j = 0; j < taps; ++j) {
                const long src = static_cast<long>(i) + j - taps / 2;
                if (src >= 0 && src < static_cast<long>(n)) out[i] += kernel[j] * rect[src];
            }
        const double mean = n ? std::accumulate(out.begin(), out.end(), 0.0) / static_cast<double>(n) : 0;
        for (double& v : out) v -= mean;
        return out;
    }

    // Autocorrelation for lags 0..maxLag, each divided by the number of terms
    // summed so distant lags are not weakened.
    std::vector<double> autocorrelation(const std::vector<double>& e, size_t maxLag) const {
        const size_t n = e.size();
        size_t m = 1;
        while (m < 2 * n) m <<= 1;
        FloatBuffer buf = allocFloats(m);
        ComplexBuffer spec = allocComplex(m / 2 + 1);
        Plan fwd, inv;
        fwd.makeR2c(static_cast<int>(m), buf.get(), spec.get());
        inv.makeC2r(static_cast<int>(m), spec.get(), buf.get());
        if (!fwd.valid() || !inv.valid()) return {};
        std::fill(buf.get(), buf.get() + m, 0.0f);
        for (size_t i = 0; i < n; ++i) buf[i] = static_cast<float>(e[i]);
        fwd.execute();
        for (size_t k = 0; k < m / 2 + 1; ++k) {
            spec[k][0] = spec[k][0] * spec[k][0] + spec[k][1] * spec[k][1];
            spec[k][1] = 0;
        }
        inv.execute();
        std::vector<double> acf(maxLag + 1);
        for (size_t lag = 0; lag <= maxLag; ++lag)
            acf[lag] = buf[lag] / static_cast<double>(m) / static_cast<double>(n - lag);
        return acf;
    }

    double result() const {
        if (!validRate) return 0;
        const size_t n = envelope.size();
        if (static_cast<double>(n) < kMinAnalysisSeconds * fps) return 0;

        const std::vector<double> e = preparedEnvelope();
        const double minPeriod = 60.0 * fps / kMaxBpm;
        const double maxPeriod = 60.0 * fps / kMinBpm;
        // Distant lags sharpen the period; keep three quarters of the envelope
        // overlapping so they stay well averaged.
        const size_t maxLag = static_cast<size_t>(0.75 * static_cast<double>(n));
        const std::vector<double> acf = autocorrelation(e, maxLag);
        if (acf.empty() || !(acf[0] > kMinEnvelopePower)) return 0;

        const double coarse = bestCombPeriod(acf, minPeriod, maxPeriod);
        if (coarse <= 0) return 0;
        const double period = refinePeriod(acf, coarse);
        if (!(period > 0)) return 0;
        return foldBpm(60.0 * fps / period);
    }

    // The period in [minPeriod, maxPeriod] whose multiples line up best with
    // the autocorrelation's peaks (a comb over beat multiples). 0 when even
    // the best comb is too weak to call the audio beat-driven.
    double bestCombPeriod(const std::vector<double>& acf, double minPeriod, double maxPeriod) const {
        const double combLag = std::min(static_cast<double>(acf.size() - 2), 32 * maxPeriod);
        double best = -1, bestScore = -1e300;
        for (double p = minPeriod; p <= maxPeriod; p += 0.05) {
            const double score = combScore(acf, p, combLag);
            if (score > bestScore) {
                bestScore = score;
                best = p;
            }
        }
        if (best <= 0) return 0;
        // Confidence: how strongly the beat's own multiples stand out, on
        // average, against the envelope's energy.
        double sum = 0;
        int teeth = 0;
        for (double lag = best; lag <= combLag; lag += best, ++teeth) sum += sampleAt(acf, lag);
        if (teeth == 0 || sum / teeth < kMinConfidence * acf[0]) return 0;
        return best;
    }

    // A comb over the multiples of a beat period and of its double and
    // quadruple (which fold to the same tempo), summed up to one lag for every
    // candidate. A lag that is a multiple of the bar counts more than one that
    // is a multiple of the beat only; so a period that hits only some beats
    // (two thirds or three quarters of the beat) scores below the beat, even
    // when only the half or whole bar is strongly marked (half-time drums).
    static double combScore(const std::vector<double>& acf, double period, double combLag) {
        double score = 0;
        for (double step = period; step <= 4 * period; step *= 2)
            for (double lag = step; lag <= combLag; lag += step) score += sampleAt(acf, lag);
        return score;
    }

    // Sharpens a period by locating the autocorrelation peak near each of its
    // multiples (parabolic interpolation) and fitting one slope through them:
    // the error of one peak is divided by how many beats away it lies.
    double refinePeriod(const std::vector<double>& acf, double period) const {
        const double last = static_cast<double>(acf.size() - 3);
        double swkt = 0, swkk = 0;
        for (int k = 1; k * period < last; ++k) {
            const auto centre = static_cast<long>(std::lround(k * period));
            long at = centre;
            for (long i = centre - 2; i <= centre + 2; ++i)
                if (i >= 1 && i + 1 < static_cast<long>(acf.size()) && acf[i] > acf[at]) at = i;
            if (at < 1 || at + 1 >= static_cast<long>(acf.size())) break;
            const double y0 = acf[at - 1], y1 = acf[at], y2 = acf[at + 1];
            if (y1 <= 0 || y1 < y0 || y1 < y2) continue;  // no peak here
            const double den = y0 - 2 * y1 + y2;
            const double offset = den < 0 ? 0.5 * (y0 - y2) / den : 0.0;
            const double tau = static_cast<double>(at) + offset;
            const double w = y1;
            swkt += w * k * tau;
            swkk += w * k * k;
            period = swkt / swkk;  // keeps later searches centred on the peaks
        }
        return swkk > 0 ? swkt / swkk : 0;
    }
};

BpmAnalyzer::BpmAnalyzer(int sampleRate) : d(std::make_unique<Impl>(sampleRate)) {}
BpmAnalyzer::~BpmAnalyzer() = default;

void BpmAnalyzer::feed(const float* interleavedStereo, size_t frames) { d->feed(interleavedStereo, frames); }

double BpmAnalyzer::result() const { return d->result(); }

bool BpmAnalyzer::wantsMore() const { return d->validRate && !d->full(); }

}  // namespace velmora
