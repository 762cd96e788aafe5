// The stretcher's seams on their own (SegmentMaker), laid as the stretcher
// lays them between onsets when the phase vocoder does not play, the onsets
// given: each onset's attack lands on its time and is heard once, a second
// one 15 to 35 ms behind another too; and a fading sound slowed down by seams
// neither swells above its input nor falls into a hole under it; a gate's
// brief gaps in the high band, over a tone that plays on, stay gaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/rt/SegmentMaker.h"
#include "audio/rt/StretchInput.h"
#include "audio/rt/StretchOutput.h"
#include "audio/rt/StretchScaler.h"
#include "bench/stretch/StretchMaterial.h"
#include "bench/stretch/StretchMeasure.h"
#include "common/MaterialSource.h"

namespace {

using namespace velmora;
using namespace velmora::test;

constexpr double kTwoPi = 2 * std::numbers::pi;

// Lays `m` down at `tempo` by seams alone, an onset's segment starting at
// each of `onsets` (seconds) when it is due, as the stretcher does.
class SeamLayer final : public rt::TrackFeed {
public:
    SeamLayer(const Material& m, double tempo, const rt::StretchTuning& tuning = {}) : m_tempo(tempo) {
        rt::StretchScaler scaler(tuning);  // works out the tuning in frames at the file's rate
        scaler.setMixRate(m.rate);
        scaler.configure(1.0, tempo);
        m_sizes = scaler.sizes();
        m_input->configure(m_sizes.taps, tuning.fractionBeta);
        m_input->reset();
        m_maker->configure(tuning, m_sizes);
        m_src.m = &m;
    }

    std::vector<float> lay(const std::vector<double>& onsetSeconds, long frames) {
        std::vector<int64_t> onsets;
        for (const double t : onsetSeconds) onsets.push_back(std::llround(t * m_src.m->rate));
        size_t next = 0;
        std::vector<float> out;
        while (long(out.size() / 2) < frames) {
            const double ideal = m_ideal;
            fill(int64_t(ideal) + m_sizes.reach);
            auto due = [&](int64_t t) { return (double(t) - ideal) / m_tempo - m_sizes.lead; };
            const double now = std::max(m_sizes.lead, m_sizes.fade + 1);
            auto dropStale = [&] {
                while (next < onsets.size() && (onsets[next] - m_lastOnset < m_sizes.closeGap || due(onsets[next]) < -now)) ++next;
            };
            dropStale();
            rt::SegmentMaker::Place place;
            int early = 0;
            if (next < onsets.size() && m_c.joinsEarly == onsets[next] && due(onsets[next]) >= now)
                early = std::clamp(int(std::lround(due(onsets[next]))), 0, m_c.early);
            if (next < onsets.size() && due(onsets[next]) < now + early) {
                place.atOnset = true;
                place.onset = m_lastOnset = onsets[next];
                place.early = early;
                dropStale();
            }
            place.ideal = ideal;
            place.nextOnset = next < onsets.size() ? onsets[next] : -1;
            place.lastOnset = m_lastOnset;
            place.now = now;
            const int hop = m_maker->lay(*this, place, m_c, *m_out);
            m_ideal += m_tempo * hop;
            const size_t at = out.size();
            out.resize(at + 2 * size_t(m_out->count()));
            m_out->take(out.data() + at, m_out->count());
        }
        out.resize(2 * size_t(frames));
        return out;
    }

    void fill(int64_t until) override {
        while (m_input->end() < until) {
            if (!m_input->hasRoom()) {
                const int64_t from = m_c.next >= 0 ? std::min<int64_t>(m_c.next, int64_t(m_ideal)) : int64_t(m_ideal);
                m_input->dropBefore(from - 2 * m_sizes.segment - m_sizes.seek - 2 * m_sizes.overlap);
                if (!m_input->hasRoom()) return;
            }
            m_input->pull(m_src);
        }
    }

private:
    double m_tempo;
    rt::StretchSizes m_sizes;
    std::unique_ptr<rt::StretchInput> m_input = std::make_unique<rt::StretchInput>();
    std::unique_ptr<rt::SegmentMaker> m_maker = std::make_unique<rt::SegmentMaker>(*m_input);
    std::unique_ptr<rt::StretchOutput> m_out = std::make_unique<rt::StretchOutput>();
    MaterialSource m_src;
    rt::Continuation m_c;
    double m_ideal = 0;
    int64_t m_lastOnset = INT64_MIN / 2;
};

// Pairs of clicks `lagMs` apart, a pair every 250 ms, over a quiet pad: a
// click is a millisecond of bright noise, found in the render by its edge.
Material clickPairs(int rate, const std::vector<double>& lagsMs) {
    Material m = silence("clicks", rate, 0.25 * double(lagsMs.size()) + 0.5);
    for (long i = 0; i < m.frames(); ++i) {
        const double t = double(i) / rate;
        m.stereo[size_t(2 * i)] = m.stereo[size_t(2 * i + 1)] = float(0.02 * std::sin(kTwoPi * 110 * t) + 0.01 * std::sin(kTwoPi * 165 * t));
    }
    uint32_t state = 0x9e3779b9u;
    for (size_t n = 0; n < lagsMs.size(); ++n) {
        const double first = 0.25 + 0.25 * double(n);
        for (const double at : {first, first + lagsMs[n] / 1000}) {
            const long from = std::lround(at * rate);
            for (long i = 0; i < rate / 1000; ++i) {
                state ^= state << 13, state ^= state >> 17, state ^= state << 5;
                const float v = float(0.5 * (i % 2 ? 1 : -1) * (0.5 + 0.5 * double(state) / 4294967296.0));
                m.stereo[size_t(2 * (from + i))] += v, m.stereo[size_t(2 * (from + i) + 1)] += v;
            }
            m.onsets.push_back(at);
        }
    }
    return m;
}

// Where each click begins in a render (seconds): the first frame whose change
// from the last is far above the pad's, 5 ms or more after the last such.
std::vector<double> clicksIn(const std::vector<float>& stereo, int rate) {
    std::vector<double> at;
    double last = -1;
    for (long i = 1; i < long(stereo.size() / 2); ++i) {
        const double t = double(i) / rate;
        if (std::fabs(stereo[size_t(2 * i)] - stereo[size_t(2 * i - 2)]) > 0.1) {
            if (last < 0 || t - last > 0.005) at.push_back(t);
            last = t;
        }
    }
    return at;
}

// Hits of noise, each fading away (`decayMs` to fall by a factor e) onto a
// steady noise `floorDb` under its peak, one every 400 ms.
Material fadingHits(int rate, double seconds, double decayMs, double floorDb = -400) {
    Material m = silence("fading hits", rate, seconds);
    uint32_t state = 0x9e3779b9u;
    for (long i = 0; i < m.frames(); ++i) {
        const double t = double(i) / rate, since = std::fmod(t, 0.4);
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        const double noise = double(state) / 2147483648.0 - 1.0;
        const double v = 0.4 * (std::exp(-since * 1000 / decayMs) + std::pow(10.0, floorDb / 20)) * noise;
        m.stereo[size_t(2 * i)] = m.stereo[size_t(2 * i + 1)] = float(v);
        if (i > 0 && std::fmod(double(i - 1) / rate, 0.4) > since) m.onsets.push_back(t);
    }
    return m;
}

// The most the render's level (10-ms windows) lies above its input's at the
// place it plays (the same stretch of the input, scaled by the tempo), from
// 5 ms after each hit's place up to the next one's.
double worstExcessDb(const std::vector<float>& out, const Material& m, double tempo) {
    auto level = [](const std::vector<float>& x, long from, long frames) {
        double e = 0;
        for (long k = from; k < from + frames; ++k) e += double(x[size_t(2 * k)]) * x[size_t(2 * k)];
        return 10 * std::log10(e / double(frames) + 1e-20);
    };
    const long window = m.rate / 100, inWindow = std::lround(window * tempo);
    double worst = -100;
    for (size_t n = 0; n + 1 < m.onsets.size(); ++n) {
        const long from = std::lround((m.onsets[n] / tempo + 0.005) * m.rate), to = std::lround(m.onsets[n + 1] / tempo * m.rate);
        for (long i = from; i + window < to && i + window < long(out.size() / 2); i += window / 2) {
            const long place = std::lround(double(i) * tempo);
            if (place + inWindow >= m.frames()) break;
            worst = std::max(worst, level(out, i, window) - level(m.stereo, place, inWindow));
        }
    }
    return worst;
}

TEST(SegmentMaker, AnOnsetsAttackLandsOnItsTimeOnceAndSoDoesOneCloseBehindIt) {
    // The second click of a pair 15 to 35 ms behind the first: the first
    // one's segment, at the track's pace, must end before it, and the time
    // until it is due be filled without its attack.
    for (const int rate : {44100, 48000}) {
        const Material m = clickPairs(rate, {15, 20, 25, 30, 35, 15, 20, 25, 30, 35});
        for (const double tempo : {0.7, 0.84, 1.16, 1.3}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, tempo " << tempo);
            SeamLayer layer(m, tempo);
            const std::vector<float> out = layer.lay(m.onsets, long(double(m.frames()) / tempo));
            const std::vector<double> heard = clicksIn(out, rate);
            ASSERT_EQ(heard.size(), m.onsets.size()) << "clicks heard";
            for (size_t k = 0; k < heard.size(); ++k)
                EXPECT_NEAR(heard[k], m.onsets[k] / tempo, 0.0015) << "the click at " << m.onsets[k] << " s";
        }
    }
}

TEST(SegmentMaker, AFadingSoundSlowedDownNeitherSwellsNorFallsIntoAHole) {
    // Slowing down, a segment is taken from further back in a fading sound,
    // louder than the one it takes over from: started at its own level it
    // swells above the input at the place it plays, heard as the hit again.
    for (const int rate : {44100, 48000}) {
        const Material m = fadingHits(rate, 3, 40);
        for (const double tempo : {0.7, 0.84}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, tempo " << tempo);
            SeamLayer layer(m, tempo);
            const std::vector<float> out = layer.lay(m.onsets, long(double(m.frames()) / tempo));
            EXPECT_LT(worstExcessDb(out, m, tempo), 0.5) << "dB over the input";
            EXPECT_EQ(findHoles(m.stereo.data(), m.frames(), out.data(), long(out.size() / 2), rate, tempo).holes, 0);
        }
    }
}

TEST(SegmentMaker, AHitFadingOntoAQuietSoundLeavesNoHoleUnderIt) {
    // Slowing down, a segment turned down to the level of the hit's tail it
    // takes over from (played on past the tempo's place) came back so slowly
    // that the quiet sound the hit fades onto (30 dB down) was held 8 dB or
    // more under the input for 15 to 80 ms: a segment is never turned under
    // the input where the tempo puts it.
    rt::StretchTuning unfloored;
    unfloored.inputLevelFloor = 0;
    int unflooredHoles = 0;
    for (const int rate : {44100, 48000}) {
        for (const double decayMs : {10.0, 20.0}) {
            const Material m = fadingHits(rate, 3, decayMs, -30);
            for (const double tempo : {0.7, 0.84}) {
                SCOPED_TRACE(testing::Message() << rate << " Hz, " << decayMs << " ms decay, tempo " << tempo);
                auto holes = [&](const rt::StretchTuning& tuning) {
                    SeamLayer layer(m, tempo, tuning);
                    const std::vector<float> out = layer.lay(m.onsets, long(double(m.frames()) / tempo));
                    return findHoles(m.stereo.data(), m.frames(), out.data(), long(out.size() / 2), rate, tempo);
                };
                unflooredHoles += holes(unfloored).holes;
                const Holes h = holes({});
                EXPECT_EQ(h.holes, 0) << "the first at " << (h.times.empty() ? 0.0 : h.times.front()) << " s";
            }
        }
    }
    EXPECT_GT(unflooredHoles, 8) << "the fixture shows the fault";
}

TEST(SegmentMaker, SpeedingUpAGateClosingTheHighBandKeepsItsGapsEmpty) {
    // A steady low tone under a high band of noise that a gate closes for
    // 15 ms every 100 ms: speeding up, a seam's cross-fade (24 ms between
    // noise) into a segment that reaches a gap faded the last segment's noise
    // out over the gap, which then held high band 10 dB or more over the input's.
    // (One gap in the four cases keeps some: within the fade its high band
    // falls less than the 15 dB that tells a gap from a decay.)
    rt::StretchTuning uncut;
    uncut.gapFadeMs = 0;
    int uncutFills = 0, cutFills = 0;
    for (const int rate : {44100, 48000}) {
        Material m;
        m.name = "gated high band", m.rate = rate;
        m.stereo.resize(2 * 3 * size_t(rate));
        uint32_t seed = 12345;
        float last = 0, last2 = 0;
        for (long i = 0; i < m.frames(); ++i) {
            const double t = double(i) / rate;
            seed = seed * 1664525u + 1013904223u;
            const float white = float(seed >> 8) / float(1 << 24) - 0.5f;
            const float high = white - 2 * last + last2;  // differenced twice: the low band's share is negligible
            last2 = last, last = white;
            const double inGap = std::fmod(t, 0.1) - 0.05;  // the gap from 50 to 65 ms into each 100
            const double gate = std::clamp(std::max(-inGap, inGap - 0.015) / 0.001, 0.0, 1.0);
            const double v = 0.1 * std::sin(kTwoPi * 150 * t) + 0.05 * std::sin(kTwoPi * 450 * t) + 0.15 * gate * high;
            m.stereo[size_t(2 * i)] = m.stereo[size_t(2 * i + 1)] = float(v);
        }
        for (const double tempo : {1.16, 1.3}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, tempo " << tempo);
            auto faults = [&](const rt::StretchTuning& tuning) {
                SeamLayer layer(m, tempo, tuning);
                const std::vector<float> out = layer.lay({}, long(double(m.frames()) / tempo));
                return highBandFaults(m.stereo.data(), m.frames(), out.data(), long(out.size() / 2), rate, tempo);
            };
            const HighBandFaults before = faults(uncut), f = faults({});
            uncutFills += before.gapFills, cutFills += f.gapFills;
            EXPECT_LE(f.gapFills, 1) << "the first at " << (f.gapFillTimes.empty() ? 0.0 : f.gapFillTimes.front()) << " s";
            // Cut short where the gap begins, the fade clicks no more than it did.
            EXPECT_LE(f.clicks, before.clicks);
        }
    }
    EXPECT_GT(uncutFills, 8) << "the fixture shows the fault";
    EXPECT_LE(10 * cutFills, uncutFills) << "gap fills left of " << uncutFills;
}

}  // namespace
