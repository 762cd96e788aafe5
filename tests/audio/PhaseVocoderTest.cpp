// The phase vocoder on its own, driven the way the stretcher drives it (an
// analysis frame where a steady tempo puts each output hop): at its own pace
// it gives back the input, a chord stretched at any ratio a DJ uses keeps
// only its notes, and each channel keeps its own sound.
#include <gtest/gtest.h>

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/rt/PhaseVocoder.h"
#include "common/BrightGate.h"

namespace {

using velmora::rt::PhaseVocoder;

constexpr int kRate = 44100;
constexpr double kTwoPi = 2 * std::numbers::pi;

// Interleaved stereo: `left` and `right` tones (Hz), each at `level`.
std::vector<float> tones(const std::vector<double>& left, const std::vector<double>& right, double seconds,
                         double level = 0.15) {
    std::vector<float> x(2 * size_t(seconds * kRate));
    for (size_t i = 0; i < x.size() / 2; ++i) {
        double l = 0, r = 0;
        for (const double f : left) l += level * std::sin(kTwoPi * f * double(i) / kRate);
        for (const double f : right) r += level * std::sin(kTwoPi * f * double(i) / kRate);
        x[2 * i] = float(l), x[2 * i + 1] = float(r);
    }
    return x;
}

// Noise gated open for `open` seconds of every `period`, with 1 ms edges, over
// an optional steady bass; the closed gate lets `floorDb` of the noise through.
std::vector<float> gated(double seconds, double period, double open, double bassHz = 0, double floorDb = -400) {
    const double floor = std::pow(10.0, floorDb / 20);
    std::vector<float> x(2 * size_t(seconds * kRate));
    uint32_t state = 0x9e3779b9u;
    for (size_t i = 0; i < x.size() / 2; ++i) {
        const double t = double(i) / kRate, in = std::fmod(t, period);
        const double gate = std::max(floor, std::clamp(std::min(in, open - in) / 0.001, 0.0, 1.0));
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const double noise = double(state) / 2147483648.0 - 1.0;
        const double v = 0.3 * gate * noise + 0.3 * std::sin(kTwoPi * bassHz * t);
        x[2 * i] = x[2 * i + 1] = float(v);
    }
    return x;
}

// Mean power over output seconds `from`..`to`: of the left channel, or of its
// second difference (the high band: -23 dB at 500 Hz, -3 dB at 5 kHz).
double power(const std::vector<float>& stereo, double from, double to, bool high) {
    double sum = 0;
    long n = 0;
    for (long i = std::max(2L, long(from * kRate)); i < std::min(long(stereo.size() / 2), long(to * kRate)); ++i, ++n) {
        const double v = high ? stereo[2 * i] - 2 * stereo[2 * i - 2] + stereo[2 * i - 4] : stereo[2 * i];
        sum += v * v;
    }
    return n > 0 ? sum / double(n) : 0;
}

double db(double ratio) { return 10 * std::log10(ratio + 1e-30); }

// The vocoder taking over `in` at frame `start` and going on at `tempo`
// (input frames per output frame) for as long as the input lasts. As the
// stretcher does, it never analyses a frame reaching into an onset's attack
// (`onsets`, input frames in order): short of one, it holds the frame there
// and tells the vocoder how far on the output stands.
std::vector<float> vocoded(const std::vector<float>& in, double tempo, long start = PhaseVocoder::kWindow,
                           const std::vector<long>& onsets = {}) {
    auto v = std::make_unique<PhaseVocoder>();
    constexpr int kHalf = PhaseVocoder::kWindow / 2, kHop = PhaseVocoder::kHop, kLead = 66;
    const long frames = long(in.size() / 2);
    v->begin(in.data() + 2 * start, tempo);
    std::vector<float> out;
    std::vector<float> hop(2 * kHop);
    auto onset = onsets.begin();
    for (double ideal = double(start);; ideal += tempo * kHop) {
        while (onset != onsets.end() && *onset < ideal) ++onset;
        const double due = ideal + tempo * kHalf;
        long centre = std::lround(due);
        if (onset != onsets.end()) centre = std::min(centre, *onset - kLead - kHalf);
        if (centre + kHalf + 1 >= frames) break;
        v->next(in.data() + 2 * centre, hop.data(), due - double(centre));
        out.insert(out.end(), hop.begin(), hop.end());
    }
    return out;
}

// `in` vocoded at `tempo` from kWindow on, its gate opening every `period`
// seconds from the start (each opening an onset the frames stop short of).
std::vector<float> vocodedGate(const std::vector<float>& in, double tempo, double seconds, double period) {
    std::vector<long> opens;
    for (double t = 0; t < seconds; t += period) opens.push_back(std::lround(t * kRate));
    return vocoded(in, tempo, PhaseVocoder::kWindow, opens);
}

// The left channel through a fourth-order Butterworth high-pass at 2 kHz.
std::vector<double> highBand(const std::vector<float>& stereo) {
    std::vector<double> y(stereo.size() / 2);
    for (size_t i = 0; i < y.size(); ++i) y[i] = stereo[2 * i];
    for (const double q : {0.54119610, 1.30656296}) {
        const double w = kTwoPi * 2000 / kRate, alpha = std::sin(w) / (2 * q), c = std::cos(w);
        const double a0 = 1 + alpha, b0 = (1 + c) / 2 / a0, a1 = -2 * c / a0, a2 = (1 - alpha) / a0;
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        for (double& v : y) {
            const double out = b0 * v - 2 * b0 * x1 + b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = v, y2 = y1, y1 = out, v = out;
        }
    }
    return y;
}

// The mean power of `x` from `from` to `to` seconds.
double meanPower(const std::vector<double>& x, double from, double to) {
    double sum = 0;
    long n = 0;
    for (long i = long(from * kRate); i < std::min(long(x.size()), long(to * kRate)); ++i, ++n) sum += x[size_t(i)] * x[size_t(i)];
    return n > 0 ? sum / double(n) : 0;
}

// The spectrum of one channel from `from` seconds to `margin` seconds before
// the end, through a Blackman-Harris window (sidelobes under -92 dB): the
// magnitude of each bin, `hz` apart.
std::vector<double> spectrum(const std::vector<float>& stereo, int channel, double from, double margin, double& hz) {
    const long first = long(from * kRate), last = long(stereo.size() / 2) - long(margin * kRate);
    const long length = last - first;
    int size = 1;
    while (size < 2 * length) size *= 2;
    std::vector<float> in(size_t(size), 0.0f);
    std::vector<fftwf_complex> out(size_t(size / 2 + 1));
    for (long i = 0; i < length; ++i) {
        const double t = kTwoPi * double(i) / double(length - 1);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        in[size_t(i)] = float(w * stereo[size_t(2 * (first + i) + channel)]);
    }
    fftwf_plan plan = fftwf_plan_dft_r2c_1d(size, in.data(), out.data(), FFTW_ESTIMATE);
    fftwf_execute(plan);
    fftwf_destroy_plan(plan);
    hz = double(kRate) / size;
    std::vector<double> magnitude(out.size());
    for (size_t k = 0; k < out.size(); ++k) magnitude[k] = std::hypot(out[k][0], out[k][1]);
    return magnitude;
}

struct Heard {
    double strongestTone = 0;  // magnitude
    double strongestOther = 0;  // the strongest bin more than 6 Hz from every tone (40 Hz..16 kHz)
    double otherHz = 0;
    double otherDb() const { return 20 * std::log10(strongestOther / strongestTone); }
};

Heard listen(const std::vector<float>& stereo, int channel, const std::vector<double>& tones) {
    double hz = 0;
    const std::vector<double> m = spectrum(stereo, channel, 0.3, 0.3, hz);
    Heard h;
    for (size_t k = 1; k < m.size(); ++k) {
        const double f = double(k) * hz;
        const bool onTone = std::any_of(tones.begin(), tones.end(), [&](double t) { return std::fabs(f - t) < 6; });
        if (onTone) h.strongestTone = std::max(h.strongestTone, m[k]);
        else if (f > 40 && f < 16000 && m[k] > h.strongestOther) h.strongestOther = m[k], h.otherHz = f;
    }
    return h;
}

TEST(PhaseVocoder, AtItsOwnPaceGivesBackTheInputFromWhereItTookOver) {
    // At the input's own pace every frame comes out as it went in, the first
    // hop (made partly of the input it took over from) included.
    const std::vector<float> in = tones({220, 1234.5, 5000}, {330, 2000}, 1.0);
    const long start = PhaseVocoder::kWindow + 100;
    const std::vector<float> out = vocoded(in, 1.0, start);
    ASSERT_GT(out.size(), 2u * kRate / 2);
    float worst = 0;
    for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::fabs(out[i] - in[2 * size_t(start) + i]));
    EXPECT_LT(worst, 1e-3f);
}

TEST(PhaseVocoder, AChordKeepsOnlyItsNotesAtEveryRatio) {
    // Each note's window spreads it over bins that turn with its neighbour:
    // left so, it comes out as a faint tone between the two (474 Hz between
    // 440 and 554 Hz at -30 %). The second chord's notes lie three bins apart.
    const std::vector<std::vector<double>> chords = {{440, 554.37, 659.26}, {261.63, 329.63, 392.00, 523.25}};
    for (const auto& notes : chords) {
        const std::vector<float> in = tones(notes, notes, 3.0);
        for (const double percent : {-30.0, -16.0, -8.0, 8.0, 16.0, 30.0}) {
            SCOPED_TRACE(testing::Message() << notes.front() << " Hz chord at " << percent << " %");
            const Heard h = listen(vocoded(in, 1 + percent / 100), 0, notes);
            EXPECT_LT(h.otherDb(), -55) << "at " << h.otherHz << " Hz";
        }
    }
}

TEST(PhaseVocoder, EachChannelKeepsItsOwnSound) {
    // Both channels turn alike, by the peaks of their average, and the notes
    // lie close enough for each one's spread to be turned with it: a tone of
    // one channel must not reach the other, and each keeps its level.
    const std::vector<float> in = tones({440}, {554.37}, 3.0, 0.4);
    const Heard heardIn = listen(in, 0, {440});
    for (const double percent : {-30.0, 16.0}) {
        SCOPED_TRACE(percent);
        const std::vector<float> out = vocoded(in, 1 + percent / 100);
        const Heard left = listen(out, 0, {440}), right = listen(out, 1, {554.37});
        EXPECT_LT(left.otherDb(), -70) << "at " << left.otherHz << " Hz";
        EXPECT_LT(right.otherDb(), -70) << "at " << right.otherHz << " Hz";
        // The spectrum's span is as long as the output: scale back to the input's.
        const double inSpan = double(in.size() / 2) - 0.6 * kRate, outSpan = double(out.size() / 2) - 0.6 * kRate;
        EXPECT_NEAR(20 * std::log10(left.strongestTone / heardIn.strongestTone * inSpan / outSpan), 0, 0.3);
        EXPECT_NEAR(20 * std::log10(right.strongestTone / heardIn.strongestTone * inSpan / outSpan), 0, 0.3);
    }
}

TEST(PhaseVocoder, GapsInTheInputStayGaps) {
    // A window as long as the vocoder's spreads a gate's closing across a
    // 45 ms gap (each opening is an onset); the output there must fall as the
    // input's does. A bass going on under the gate keeps its level while the
    // high band's gap is kept. A gate that closes to a quiet floor, 40 dB
    // down, over a 32 ms gap keeps its gaps too: the high band there comes
    // near the floor, not up to the louder sound the window spreads into it
    // (the hold lets the output above the input's level there by a margin).
    // A loud tone under the band split (700 Hz) going on under the gate is
    // not taken for the high band: the gap's still falls 36 dB under the open
    // gate's (the tone's own share of the measure stays in it).
    constexpr double kPeriod = 0.117;
    struct Case {
        double bass, open, floorDb;
        double most;  // dB under the open gate's high band that the gap's may come to
    };
    for (const Case& c : {Case{0.0, 0.07, -400, -40}, Case{80.0, 0.07, -400, -40}, Case{0.0, 0.085, -40, -30}, Case{700.0, 0.07, -400, -36}}) {
        const double kOpen = c.open, bass = c.bass;
        const std::vector<float> in = gated(4.0, kPeriod, kOpen, bass, c.floorDb);
        for (const double percent : {-30.0, -8.0, 16.0, 30.0}) {
            SCOPED_TRACE(testing::Message() << percent << " %, bass " << bass << " Hz, gaps " << (kPeriod - kOpen) * 1000
                                            << " ms at " << c.floorDb << " dB");
            const double tempo = 1 + percent / 100;
            const long start = PhaseVocoder::kWindow;
            std::vector<long> opens;
            for (double t = 0; t < 4.0; t += kPeriod) opens.push_back(std::lround(t * kRate));
            const std::vector<float> out = vocoded(in, tempo, start, opens);
            // Input time t is heard at output time (t - start) / tempo.
            auto heard = [&](double t) { return (t - double(start) / kRate) / tempo; };
            double worstHigh = -1e9, worstBass = 0;
            for (double open = 0.585; heard(open + kPeriod) < double(out.size() / 2) / kRate - 0.1; open += kPeriod) {
                const double shut = open + kOpen;
                const double loud = power(out, heard(open + 0.005), heard(shut - 0.005), true);
                // The gap's middle: 10 ms past the gate's closing to 5 ms before it opens.
                const double gap = power(out, heard(shut + 0.010), heard(open + kPeriod - 0.005), true);
                worstHigh = std::max(worstHigh, db(gap / loud));
                if (bass > 0) {
                    const double whole = power(out, heard(shut + 0.010), heard(open + kPeriod - 0.005), false);
                    worstBass = std::max(worstBass, std::fabs(db(whole / (0.3 * 0.3 / 2))));
                }
            }
            EXPECT_LT(worstHigh, c.most) << "dB: the high band goes on into a gap";
            EXPECT_LT(worstBass, 1.0) << "dB: the bass under the gap changed level";
        }
    }
}

TEST(PhaseVocoder, AGateOnTheHighBandAloneKeepsItsGapsOverAMidBand) {
    // A synth's bright band (above 1.5 kHz) gated in sixteenths over a mid
    // band (notes from 500 Hz to 1.3 kHz) that plays on 16 dB under it: the
    // window spreads the bright band into each 25 ms gap, and the mid band
    // keeps the whole sound's level up there, so only a gain on the high band
    // alone can take it out. In the gap's middle the high band (above 2 kHz)
    // must come within 10 dB of the input's, as the mid band leaves it. And
    // the gate's closing stays sharp: from 3 ms past it the high band is held
    // there already (faded out over the gap's first milliseconds, the bright
    // band is heard lingering into it).
    constexpr double kPeriod = 0.117, kOpen = 0.092, kSeconds = 4.0;
    const std::vector<float> in = velmora::test::brightGate(kRate, kSeconds, kPeriod, kOpen, 0.5, 0.0);
    const std::vector<double> inHigh = highBand(in);
    for (const double percent : {-30.0, -16.0, -8.0, 30.0}) {
        SCOPED_TRACE(testing::Message() << percent << " %");
        const double tempo = 1 + percent / 100;
        const std::vector<double> outHigh = highBand(vocodedGate(in, tempo, kSeconds, kPeriod));
        auto heard = [&](double t) { return (t - double(PhaseVocoder::kWindow) / kRate) / tempo; };
        double worst = -1e9, worstClosing = -1e9;
        for (double open = 0.585; heard(open + kPeriod) < double(outHigh.size()) / kRate - 0.1; open += kPeriod) {
            const double shut = open + kOpen;
            const double floor = meanPower(inHigh, shut + 0.008, open + kPeriod - 0.004);
            worst = std::max(worst, db(meanPower(outHigh, heard(shut + 0.008), heard(open + kPeriod - 0.004)) / floor));
            worstClosing = std::max(worstClosing, db(meanPower(outHigh, heard(shut) + 0.003, heard(shut) + 0.005) / floor));
        }
        EXPECT_LT(worst, 10.0) << "dB: the high band goes on into a gap, over the input's there";
        EXPECT_LT(worstClosing, 10.0) << "dB: the high band fades out into a gap slowly, over the input's there";
    }
}

TEST(PhaseVocoder, SlowedDownAGateOnTheHighBandStaysDownThroughItsGap) {
    // Slowed down, a bright band's gap over a mid band playing on lasts
    // longer than the hold takes to settle. Its gain must not pull the gap's
    // start under the input and let it back up in the gap's middle: that
    // rise is heard as an onset where the input has none. From 4 ms past the
    // closing to 12 ms before the reopening (the hold looks 8 ms on) the
    // high band, read over 4 ms, stays within 3 dB of its quietest so far,
    // and within 10 dB of the input's there.
    constexpr double kPeriod = 0.117, kOpen = 0.072, kSeconds = 4.0;
    const std::vector<float> in = velmora::test::brightGate(kRate, kSeconds, kPeriod, kOpen, 0.5, 0.0);
    const std::vector<double> inHigh = highBand(in);
    for (const double percent : {-30.0, -16.0, -8.0}) {
        SCOPED_TRACE(testing::Message() << percent << " %");
        const double tempo = 1 + percent / 100;
        const std::vector<double> outHigh = highBand(vocodedGate(in, tempo, kSeconds, kPeriod));
        auto heard = [&](double t) { return (t - double(PhaseVocoder::kWindow) / kRate) / tempo; };
        double worstRise = 0, worstOver = -1e9;
        for (double open = 0.585; heard(open + kPeriod) < double(outHigh.size()) / kRate - 0.1; open += kPeriod) {
            const double shut = open + kOpen, reopen = open + kPeriod;
            const double floor = meanPower(inHigh, shut + 0.004, reopen - 0.012);
            double quietest = 1e30;
            for (double t = heard(shut + 0.004); t + 0.004 <= heard(reopen - 0.012); t += 0.001) {
                const double now = meanPower(outHigh, t, t + 0.004);
                quietest = std::min(quietest, now);
                worstRise = std::max(worstRise, db(now / quietest));
                worstOver = std::max(worstOver, db(now / floor));
            }
        }
        EXPECT_LT(worstRise, 3.0) << "dB: the high band rises again in the middle of a gap";
        EXPECT_LT(worstOver, 10.0) << "dB: the high band goes on into a gap, over the input's there";
    }
}

}  // namespace
