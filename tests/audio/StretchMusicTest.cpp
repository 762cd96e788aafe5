// The time-stretcher on a drum loop with hi-hats inside snare tails and ghost
// notes: at every ratio a DJ uses, each hit is heard once, none is lost or
// played twice, and each lands near its place on the stretched grid; soft
// notes over ringing ones land on their time too; and a held tone stays pure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <memory>
#include <numbers>
#include <vector>

#include "audio/rt/Scaler.h"
#include "bench/stretch/StretchMaterial.h"
#include "common/BrightGate.h"
#include "common/MaterialSource.h"
#include "common/ClickTrack.h"
#include "bench/stretch/StretchMeasure.h"

namespace {

using namespace velmora;
using namespace velmora::test;

std::vector<float> stretched(const Material& m, double tempo, const rt::StretchScaler::Tuning& tuning = {}) {
    auto s = std::make_unique<rt::StretchScaler>(tuning);
    s->setMixRate(m.rate);
    s->configure(1.0, tempo);
    s->reset();
    MaterialSource src;
    src.m = &m;
    const long frames = long(double(m.frames()) / tempo);
    std::vector<float> out(2 * size_t(frames));
    for (long done = 0; done < frames; done += 441) s->render(src, out.data() + 2 * done, int(std::min(441L, frames - done)));
    return out;
}

TEST(StretchMusic, EveryDrumHitIsHeardOnceNearItsPlaceAtEveryRatio) {
    const Material loop = drumLoop(44100, 6);
    const std::vector<Onset> input = detectOnsets(loop.stereo.data(), loop.frames(), loop.rate);
    ASSERT_GE(input.size(), loop.onsets.size()) << "the detector finds every hit of the input";
    double weakest = input.front().strength;
    for (const Onset& o : input) weakest = std::min(weakest, o.strength);
    for (const double percent : {-30.0, -16.0, -8.0, 8.0, 16.0, 30.0}) {
        SCOPED_TRACE(percent);
        const double tempo = 1 + percent / 100;
        const std::vector<float> out = stretched(loop, tempo);
        const long frames = long(out.size() / 2);
        // A hit played twice is heard at nearly its own strength; a seam's
        // faint flux, far below the softest ghost note, is not a hit.
        const OnsetTiming t = compareOnsets(input, detectOnsets(out.data(), frames, loop.rate), tempo,
                                            double(frames) / loop.rate, 30, weakest / 2);
        EXPECT_EQ(t.missing, 0) << "hits lost";
        EXPECT_EQ(t.extra, 0) << "hits heard where the loop has none: replayed or doubled";
        EXPECT_LT(percentile(t.errorsMs, 95), 2.0) << "ms off the stretched grid";
        EXPECT_LT(percentile(t.errorsMs, 100), 5.0);
    }
}

TEST(StretchMusic, SoftNotesOverRingingOnesLandOnTheirTime) {
    // Piano-like notes at several loudnesses, each entering while others still
    // ring: a soft one barely raises any band's energy, only its new partials
    // show, and a note not found is left wherever the seams put it.
    const Material piano = pianoNotes(44100, 8);
    const std::vector<Onset> input = detectOnsets(piano.stereo.data(), piano.frames(), piano.rate);
    ASSERT_GE(input.size(), piano.onsets.size()) << "the detector finds every note of the input";
    for (const double percent : {-16.0, -8.0, 8.0, 16.0}) {
        SCOPED_TRACE(percent);
        const double tempo = 1 + percent / 100;
        const std::vector<float> out = stretched(piano, tempo);
        const long frames = long(out.size() / 2);
        const OnsetTiming t = compareOnsets(input, detectOnsets(out.data(), frames, piano.rate), tempo, double(frames) / piano.rate);
        EXPECT_EQ(t.missing, 0) << "notes lost";
        // A soft note found a spectrum hop (2.9 ms) late is heard late.
        EXPECT_LT(percentile(t.errorsMs, 95), 2.0) << "ms off their stretched time";
    }
}

TEST(StretchMusic, HandoversToAnOnsetsSegmentDoNotClick) {
    // A soft, bass-heavy passage with soft onsets five a second. Each
    // onset's segment fades in over a millisecond from the sound before it:
    // the phase vocoder's, whose phases are not the input's, or a segment's
    // from another place in the input. Unless the two are the same sound
    // there, the fade is a step, heard as a click above the bass.
    const Material ambient = ambientPassage(44100, 8);
    auto handoverClicks = [&](double tempo, const rt::StretchScaler::Tuning& tuning) {
        const std::vector<float> out = stretched(ambient, tempo, tuning);
        const HighBandFaults f =
            highBandFaults(ambient.stereo.data(), ambient.frames(), out.data(), long(out.size() / 2), ambient.rate, tempo);
        int atOnsets = 0;
        for (const double click : f.clickTimes)
            for (const double onset : ambient.onsets) atOnsets += std::fabs(onset / tempo - click) < 0.002;
        return atOnsets;
    };
    rt::StretchScaler::Tuning asTheyCome;
    asTheyCome.inPhaseHandover = 0;
    int before = 0, now = 0;
    for (const double tempo : {0.7, 0.84, 1.16, 1.3}) {
        SCOPED_TRACE(tempo);
        before += handoverClicks(tempo, asTheyCome);
        now += handoverClicks(tempo, {});
    }
    ASSERT_GE(before, 6) << "the fixture shows clicks where onsets' segments fade in";
    EXPECT_LE(now, 2) << "clicks where onsets' segments fade in";
}

TEST(StretchMusic, SpeedingUpAJumpOnToAnOnsetsSegmentDoesNotClick) {
    // Speeding up, the segment before an onset's (often another onset's,
    // 10-45 ms before: a soft bass's second finding, a flam) ends short of
    // where the onset's starts, and the input between is skipped. Faded over
    // a millisecond, that step between two places in a bass is a click.
    const Material materials[] = {ambientPassage(44100, 8), flams(44100, 8)};
    auto clicks = [&](const rt::StretchScaler::Tuning& tuning) {
        int count = 0;
        for (const Material& m : materials)
            for (const double tempo : {1.08, 1.16, 1.3}) {
                const std::vector<float> out = stretched(m, tempo, tuning);
                count += highBandFaults(m.stereo.data(), m.frames(), out.data(), long(out.size() / 2), m.rate, tempo).clicks;
            }
        return count;
    };
    rt::StretchScaler::Tuning quick;
    quick.onsetJoinMs = 0;
    quick.attackShareDb = 0;  // an attack placed at a quarter of its power: its segment fades in later, in the bass
    ASSERT_GE(clicks(quick), 8) << "the fixture shows clicks where a jump fades into an onset's segment";
    EXPECT_LE(clicks({}), 3);
}

TEST(StretchMusic, SpeedingUpAGateOnTheBrightBandKeepsItsGapsBeforeEachOnset) {
    // A synth's bright band gated in sixteenths, each 18-ms gap just before
    // the next opening (an onset), over a bass and a mid band playing on.
    // Speeding up, the vocoder's run between two openings leaves room for
    // little more than a plain frame before the frames laid in step with the
    // next onset's segment: that frame reads the input behind theirs by the
    // tempo's skip, and its window, overlapping theirs, spreads the bright
    // band into the gap.
    constexpr double kPeriod = 0.113, kGap = 0.018, kSeconds = 8.0;
    Material m = silence("bright gate", 44100, kSeconds);
    m.stereo = brightGate(m.rate, kSeconds, kPeriod, kPeriod - kGap, 0.25, 0.5);
    auto gapFills = [&](const rt::StretchScaler::Tuning& tuning) {
        int count = 0;
        for (const double tempo : {1.08, 1.16, 1.3}) {
            const std::vector<float> out = stretched(m, tempo, tuning);
            const HighBandFaults f = highBandFaults(m.stereo.data(), m.frames(), out.data(), long(out.size() / 2), m.rate, tempo);
            count += f.gapFills;
            EXPECT_EQ(f.clicks, 0) << "at tempo " << tempo;
        }
        return count;
    };
    rt::StretchScaler::Tuning plainFirst;
    plainFirst.inPhaseAtOnceMs = 0;
    ASSERT_GE(gapFills(plainFirst), 10) << "the fixture shows gaps filled before onsets";
    EXPECT_LE(gapFills({}), 1) << "gaps filled before onsets";
}

TEST(StretchMusic, SlowedDownAGateClosingJustBeforeAnOpeningClosesOnItsTime) {
    // The bright band gated in sixteenths, each gap (12 or 24 ms) just before
    // the next opening, an onset. Slowing down, the frames laid in step with
    // its segment play again up to 11 ms of what the vocoder played: the
    // gate's closing in it came out late, heard as the gap filled or the
    // bright band coming back in it.
    constexpr double kPeriod = 0.113, kSeconds = 4.0;
    for (const double gap : {0.012, 0.024}) {
        Material m = silence("bright gate", 44100, kSeconds);
        m.stereo = brightGate(m.rate, kSeconds, kPeriod, kPeriod - gap, 0.25, 0.5);
        auto faults = [&](const rt::StretchScaler::Tuning& tuning, double tempo) {
            const std::vector<float> out = stretched(m, tempo, tuning);
            const HighBandFaults f = highBandFaults(m.stereo.data(), m.frames(), out.data(), long(out.size() / 2), m.rate, tempo);
            return f.gapFills + f.clicks;
        };
        rt::StretchScaler::Tuning whereRead;
        whereRead.inPhaseHeldGapMs = 0;
        ASSERT_GE(faults(whereRead, 0.7), 15) << "the fixture shows the late closings, gap " << gap;
        for (const double tempo : {0.7, 0.84, 0.92}) EXPECT_LE(faults({}, tempo), 1) << "gap " << gap << " at tempo " << tempo;
    }
}

TEST(StretchMusic, ASecondStrokeCloseBehindAnOnsetLandsOnItsTime) {
    // Flams and hats 12-35 ms behind a kick or a snare: played inside the
    // first one's segment, at the track's pace, a second stroke lands up to
    // 13 ms off its time at -30 %.
    const Material strokes = flams(44100, 8);
    const std::vector<Onset> input = detectOnsets(strokes.stereo.data(), strokes.frames(), strokes.rate);
    auto secondStrokes = [&](double tempo, const rt::StretchScaler::Tuning& tuning) {
        const std::vector<float> out = stretched(strokes, tempo, tuning);
        const long frames = long(out.size() / 2);
        const OnsetTiming t = compareOnsets(input, detectOnsets(out.data(), frames, strokes.rate), tempo, double(frames) / strokes.rate);
        std::vector<double> errors;
        for (size_t k = 1; k < input.size(); ++k)
            if (input[k].time - input[k - 1].time < 0.040) errors.push_back(t.errorsMs[k]);
        return errors;
    };
    rt::StretchScaler::Tuning merged;
    merged.closeGapMs = 0;
    ASSERT_GT(percentile(secondStrokes(0.7, merged), 80), 8.0) << "the fixture shows second strokes off their time";
    for (const double tempo : {0.7, 0.84, 1.3}) {
        SCOPED_TRACE(tempo);
        // A soft hat 30 ms behind another is not told apart from its tail: a few stay off.
        EXPECT_LT(percentile(secondStrokes(tempo, {}), 80), 2.5) << "ms, second strokes off their time";
    }
}

TEST(StretchMusic, TheStrongerOfTwoCloseStrokesLandsOnItsTimeAndNeitherIsHeardTwice) {
    // A kick or a snare with a flam or a hat 12-35 ms behind it. Played from
    // the first one's segment at the track's pace, a stroke behind it lands
    // early by the tempo's change over the distance (up to 15 ms at -30 %).
    // Two strokes as strong far enough apart to be heard
    // as two each get a segment; a stronger stroke closer behind, heard with
    // the first as one, times the segment they share. Laying either attack
    // a second time would be heard as a hit where the track has none.
    const Material strokes = flams(44100, 8);
    const std::vector<Onset> input = detectOnsets(strokes.stereo.data(), strokes.frames(), strokes.rate);
    std::vector<double> strengths;
    for (const Onset& o : input) strengths.push_back(o.strength);
    // The louder half: every kick and snare, and the second strokes as loud.
    const double strong = percentile(strengths, 50), weakest = percentile(strengths, 0);
    auto judged = [&](double tempo, const rt::StretchScaler::Tuning& tuning, int& extra) {
        const std::vector<float> out = stretched(strokes, tempo, tuning);
        const long frames = long(out.size() / 2);
        OnsetTiming t = compareOnsets(input, detectOnsets(out.data(), frames, strokes.rate), tempo, double(frames) / strokes.rate, 30,
                                      weakest / 2);
        dropMergedOnsets(t, strokes.onsets, input, tempo);
        extra = t.extra;
        std::vector<double> strongErrors;
        for (size_t k = 0; k < t.errorsMs.size(); ++k)
            if (t.strengths[k] >= strong) strongErrors.push_back(t.errorsMs[k]);
        return percentile(strongErrors, 95);
    };
    rt::StretchScaler::Tuning together;
    together.apartShare = 0, together.withinShare = 0, together.lookedApartMs = 0;
    int extra = 0;
    ASSERT_GT(judged(0.7, together, extra), 4.0) << "the fixture shows strong strokes off their time";
    for (const double tempo : {0.7, 0.84, 0.92}) {
        SCOPED_TRACE(tempo);
        EXPECT_LT(judged(tempo, {}, extra), 1.5) << "ms, the louder half's p95 off its time";
        EXPECT_EQ(extra, 0) << "strokes heard where the track has none";
    }
}

TEST(StretchMusic, SlowingDownTheFramesLaidInStepWithAnOnsetReplayNoMoreThanTheirTuningSays) {
    // Those frames read the input at its own pace, so slowing down they play
    // again (1 - tempo) of their length of what the vocoder played: a drum's
    // tail played again is heard as the hit. They reach back as many whole
    // hops as keep that within inPhaseReplayMs (at least one, at most four),
    // in the file's time at every file rate: 3 hops at -30 % at 44.1 kHz.
    const rt::StretchTuning tuning;
    constexpr int kHop = rt::PhaseVocoder::kHop;
    for (const int rate : {44100, 48000}) {
        for (const double tempo : {0.7, 0.75, 0.84, 0.92}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, tempo " << tempo);
            rt::StretchScaler s(tuning);
            s.setMixRate(rate);
            s.configure(1.0, tempo);
            const int reach = s.sizes().inPhaseReach;
            ASSERT_EQ(reach % kHop, 0) << "whole hops";
            const int hops = reach / kHop;
            EXPECT_GE(hops, 1);
            EXPECT_LE(hops, 4);
            const double replayedMs = (1 - tempo) * reach * 1000 / rate, oneMoreMs = (1 - tempo) * (reach + kHop) * 1000 / rate;
            if (hops > 1) {
                EXPECT_LE(replayedMs, tuning.inPhaseReplayMs);
            }
            if (hops < 4) {
                EXPECT_GT(oneMoreMs, tuning.inPhaseReplayMs) << "a hop more would have kept within it";
            }
            if (rate == 44100 && tempo == 0.7) {
                EXPECT_EQ(hops, 3);
            }
        }
    }
}

TEST(StretchMusic, SlowedDownTheSoundBeforeEachStrikeKeepsTheInputsLevel) {
    // A chord struck every 90 ms and dying away within it (30-ms time
    // constant): slowing down, the vocoder's run between two strikes is
    // short, and the frames laid in step with the next strike's segment
    // come within the vocoder's first window. Held there to the sound it
    // took over from, which at the track's own pace is further into the
    // decay, they came out 2-3 dB under the input, and the strike's segment
    // began with a step up, heard as its attack twice.
    constexpr int kRate = 44100;
    constexpr double kPeriod = 0.09, kDecay = 0.03;
    Material chord;
    chord.name = "fast strikes", chord.rate = kRate;
    chord.stereo.resize(2 * 5 * kRate);
    for (long i = 0; i < chord.frames(); ++i) {
        const double t = double(i) / kRate, into = std::fmod(t, kPeriod);
        double v = 0;
        for (const double f : {220.0, 277.18, 329.63})
            for (int h = 1; h * f < 8000; ++h) v += std::sin(2 * std::numbers::pi * f * h * t + h) / h;
        const double envelope = std::exp(-into / kDecay) * std::min(1.0, into / 0.0005);
        chord.stereo[size_t(2 * i)] = chord.stereo[size_t(2 * i + 1)] = float(0.03 * v * envelope);
    }
    // The level of the 7 ms that end 1 ms before `at` seconds, in dB.
    auto levelBefore = [&](const std::vector<float>& x, double at) {
        const long end = std::lround((at - 0.001) * kRate), begin = std::lround((at - 0.008) * kRate);
        double sum = 0;
        for (long i = begin; i < end; ++i) sum += double(x[size_t(2 * i)]) * x[size_t(2 * i)];
        return 10 * std::log10(sum / double(end - begin) + 1e-20);
    };
    for (const double tempo : {0.84, 0.92}) {
        SCOPED_TRACE(tempo);
        const std::vector<float> out = stretched(chord, tempo);
        std::vector<double> under;  // per strike: the output's level before it less the input's, in dB
        for (int k = 1; (k + 2) * kPeriod < 5.0; ++k)
            under.push_back(levelBefore(out, k * kPeriod / tempo) - levelBefore(chord.stereo, k * kPeriod));
        ASSERT_GT(under.size(), 50u);
        std::sort(under.begin(), under.end());
        EXPECT_GT(under[under.size() / 2], -1.0) << "median";
        EXPECT_GT(under.front(), -3.0) << "worst";
    }
}

TEST(StretchMusic, AResetLeavesNothingOfTheOldPlaceBehind) {
    // Every seek and every loop jump in tempo mode resets the stretcher: from
    // there it must play as a new one would, whatever it played before (an
    // onset remembered from the first pass of a loop would hide the soft
    // notes at the same frames of the next), with or without rate conversion.
    const Material mix = mixedTrack(44100, 10);
    constexpr long kFrom = 2 * 44100, kPlayed = 5 * 44100, kAfter = 2 * 44100;
    auto play = [&](rt::StretchScaler& s, long from, long frames) {
        MaterialSource src;
        src.m = &mix;
        src.next = from - s.history();
        std::vector<float> out(2 * size_t(frames));
        for (long done = 0; done < frames; done += 441) s.render(src, out.data() + 2 * done, int(std::min(441L, frames - done)));
        return out;
    };
    for (const double fileToMix : {1.0, 48000.0 / 44100}) {
        for (const double tempo : {0.84, 1.16}) {
            SCOPED_TRACE(testing::Message() << "tempo " << tempo << ", file to mix " << fileToMix);
            auto make = [&] {
                auto s = std::make_unique<rt::StretchScaler>();
                s->setMixRate(44100);
                s->configure(fileToMix, tempo);
                return s;
            };
            auto used = make(), fresh = make();
            used->reset();
            play(*used, 0, kPlayed);
            used->reset(0.25);
            fresh->reset(0.25);
            const std::vector<float> again = play(*used, kFrom, kAfter), first = play(*fresh, kFrom, kAfter);
            long differing = 0;
            for (size_t i = 0; i < first.size(); ++i) differing += again[i] != first[i];
            EXPECT_EQ(differing, 0) << "samples unlike a new stretcher's after the reset";
        }
    }
}

TEST(StretchMusic, AStretchedToneStaysPureAtEveryRatio) {
    // Seams out of phase by a fraction of a frame are heard as a faint buzz
    // under a held tone.
    const Material tone = sine(44100, 3);
    for (const double percent : {-30.0, -16.0, -8.0, 8.0, 16.0, 30.0}) {
        SCOPED_TRACE(percent);
        const std::vector<float> out = stretched(tone, 1 + percent / 100);
        EXPECT_LT(thdnDb(out.data(), long(out.size() / 2), tone), -60.0) << "dB of distortion and noise";
    }
}

TEST(StretchMusic, AChordAndRingingNotesGoOnWithoutSeams) {
    // The partials of a chord, or a piano's stretched harmonics, never all
    // repeat together: a seam joins each of them a little out of phase,
    // heard as roughness under the chord and as a new note in a ringing one.
    rt::StretchScaler::Tuning seams;
    seams.vocoder = 0;
    const Material pad = chord(44100, 3);
    auto thdn = [&](double tempo, const rt::StretchScaler::Tuning& tuning) {
        const std::vector<float> out = stretched(pad, tempo, tuning);
        return thdnDb(out.data(), long(out.size() / 2), pad);
    };
    ASSERT_GT(thdn(0.7, seams), -30.0) << "the fixture shows the roughness";
    for (const double percent : {-30.0, -16.0, -8.0, 8.0, 16.0, 30.0}) {
        SCOPED_TRACE(percent);
        EXPECT_LT(thdn(1 + percent / 100, {}), -32.0) << "dB of distortion and noise under the chord";
    }

    // Ringing notes: neither the vocoder taking over from a note's attack
    // (a click, a step of level) nor a swell of partials taken for an onset
    // is heard as a note of its own.
    const Material piano = pianoNotes(44100, 8);
    const std::vector<Onset> input = detectOnsets(piano.stereo.data(), piano.frames(), piano.rate);
    auto extras = [&](double tempo) {
        const std::vector<float> out = stretched(piano, tempo);
        const long frames = long(out.size() / 2);
        return compareOnsets(input, detectOnsets(out.data(), frames, piano.rate), tempo, double(frames) / piano.rate).extra;
    };
    for (const double percent : {-16.0, 16.0}) {
        SCOPED_TRACE(percent);
        EXPECT_LE(extras(1 + percent / 100), 1) << "onsets heard where the notes have none";
    }
}

TEST(StretchMusic, NoPartOfATailUnderTonesIsHeardTwiceNorAGhostNoteLost) {
    // Drums under a voice, a piano and a chord, slowed down: a seam that
    // takes a hi-hat's or a snare's tail from further back plays its louder
    // part again, heard as a hit where the track has none. Between onsets the
    // phase vocoder plays no part twice, but it smears what no onset finder
    // saw: a ghost snare under the voice must still be found.
    const Material mix = mixedTrack(44100, 15);
    const std::vector<Onset> input = detectOnsets(mix.stereo.data(), mix.frames(), mix.rate);
    double weakest = input.front().strength;
    for (const Onset& o : input) weakest = std::min(weakest, o.strength);
    auto judge = [&](double tempo, const rt::StretchScaler::Tuning& tuning) {
        const std::vector<float> out = stretched(mix, tempo, tuning);
        const long frames = long(out.size() / 2);
        OnsetTiming t = compareOnsets(input, detectOnsets(out.data(), frames, mix.rate), tempo, double(frames) / mix.rate, 30,
                                      weakest / 2);
        dropMergedOnsets(t, mix.onsets, input, tempo);  // the track's own onsets, heard apart when slowed
        return t;
    };
    rt::StretchScaler::Tuning seams;
    seams.vocoder = 0;
    ASSERT_GT(judge(0.7, seams).extra, 10) << "the fixture shows tails heard twice";
    for (const double tempo : {0.7, 0.84}) {
        SCOPED_TRACE(tempo);
        const OnsetTiming t = judge(tempo, {});
        EXPECT_LE(t.extra, 2) << "onsets heard where the track has none";
        EXPECT_LE(t.missing, 1) << "onsets of the track not heard";
    }
}

TEST(StretchMusic, AClickAfterAHeldPadStartsOnItsFrame) {
    // The pad between the clicks goes through the phase vocoder hop by hop;
    // the segment at each click must still start when the click is due, to
    // the frame, whatever is left of a hop there.
    ClickTrackSpec spec;
    spec.seconds = 12;
    Material clicks;
    clicks.name = "clicks", clicks.rate = spec.sampleRate;
    clicks.stereo = clickTrack(spec);
    for (const double tempo : {0.7, 1.3}) {
        SCOPED_TRACE(tempo);
        const std::vector<float> out = stretched(clicks, tempo);
        const BeatMeasure m = measureBeat(out.data(), long(out.size() / 2), spec.sampleRate, spec, tempo);
        EXPECT_GE(m.expected, 15);
        EXPECT_EQ(m.missing, 0);
        EXPECT_LE(m.worstMs, 0.3) << "ms off the beat";
    }
}

TEST(StretchMusic, AVoicesVibratoStaysOnItsTimeAtTheWidestRatios) {
    // Within a segment the output runs at the track's pace; long segments at
    // a far tempo, or seams that skip or repeat more of the tone than the
    // tempo has drifted, put the pitch's swings off their time.
    const Material voice = vibratoTone(44100, 3);
    const struct {
        double percent, mostCents;
    } cases[] = {{-30, 2.8}, {-16, 2.4}, {16, 2.7}, {30, 3.4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        const double tempo = 1 + c.percent / 100;
        const std::vector<float> out = stretched(voice, tempo);
        EXPECT_LT(vibratoErrorCents(out.data(), long(out.size() / 2), voice, tempo), c.mostCents) << "cents RMS";
    }
}

TEST(StretchMusic, NoiseKeepsItsLevelAcrossSeams) {
    // Two unrelated stretches of noise faded into each other with straight
    // ramps dip 3 dB half way, and the rise after the dip sounds like a hit.
    Material noise;
    noise.name = "noise", noise.rate = 44100;
    noise.stereo.resize(2 * 3 * 44100);
    std::mt19937 rng(7);
    std::normal_distribution<float> gauss(0, 0.1f);
    for (float& v : noise.stereo) v = gauss(rng);
    auto quietest = [&](const rt::StretchScaler::Tuning& tuning) {
        const std::vector<float> out = stretched(noise, 0.7, tuning);
        // The level of every 3 ms against the whole, in dB: its 5th percentile.
        constexpr size_t kWindow = 2 * 132;
        std::vector<double> levels;
        double all = 0;
        for (const float v : out) all += double(v) * v;
        all /= double(out.size());
        for (size_t at = 0; at + kWindow <= out.size(); at += kWindow) {
            double power = 0;
            for (size_t i = at; i < at + kWindow; ++i) power += double(out[i]) * out[i];
            levels.push_back(10 * std::log10(power / double(kWindow) / all));
        }
        return percentile(levels, 5);
    };
    // Seams alone (no stretch of a tone through the phase vocoder) show it.
    rt::StretchScaler::Tuning seams;
    seams.vocoder = 0;
    rt::StretchScaler::Tuning straight = seams;
    straight.powerFade = 0;
    ASSERT_LT(quietest(straight), -1.6) << "the fixture shows the dip";
    EXPECT_GT(quietest(seams), -1.2) << "dB, the quietest 5 % of the noise stretched by seams";
    EXPECT_GT(quietest({}), -1.2) << "dB, the quietest 5 % of the stretched noise";
}

TEST(StretchMusic, AFadingTailSlowedDownNeverSwellsAtASeam) {
    // A kick's low tail with a hi-hat's bright wash over it, which fades
    // faster: slowing down takes segments from further back in both, and
    // the wash swelling at a seam is heard as the hi-hat again.
    constexpr int kRate = 44100;
    constexpr double kHitEvery = 0.4;
    Material hits;
    hits.name = "kick and hat", hits.rate = kRate;
    hits.stereo.resize(2 * 4 * kRate);
    std::mt19937 rng(7);
    std::normal_distribution<float> gauss(0, 1);
    float x1 = 0, x2 = 0;
    for (long i = 0; i < hits.frames(); ++i) {
        const double t = std::fmod(double(i) / kRate, kHitEvery);
        const float x = gauss(rng), bright = x - 2 * x1 + x2;
        x2 = x1, x1 = x;
        const double v = 0.6 * std::exp(-t / 0.06) * std::sin(2 * std::numbers::pi * 55 * t) + 0.25 * std::exp(-t / 0.018) * bright;
        hits.stereo[size_t(2 * i)] = hits.stereo[size_t(2 * i + 1)] = float(v);
    }
    // Per hit, the bright part's level every 4 ms from 15 ms after it: the
    // most it rises within 12 ms; and the tail's level against a perfect
    // stretch's (the input's, slowed down).
    struct Tail {
        double worstRiseDb = 0, levelDb = 0;
    };
    auto judge = [&](double tempo, const rt::StretchScaler::Tuning& tuning) {
        const std::vector<float> out = stretched(hits, tempo, tuning);
        const long window = kRate / 250;
        Tail tail;
        for (int hit = 1; hit < 9; ++hit) {
            const long outAt = long(hit * kHitEvery / tempo * kRate), inAt = long(hit * kHitEvery * kRate);
            std::vector<double> levels;
            for (long i = outAt + long(0.015 * kRate); i + window < outAt + long(0.15 * kRate); i += window) {
                double e = 0;
                for (long k = i; k < i + window; ++k) e += std::pow(out[size_t(2 * k)] - out[size_t(2 * k - 2)], 2.0);
                levels.push_back(10 * std::log10(e + 1e-12));
            }
            for (size_t i = 0; i < levels.size(); ++i)
                for (size_t j = i + 1; j < levels.size() && j <= i + 3; ++j) tail.worstRiseDb = std::max(tail.worstRiseDb, levels[j] - levels[i]);
            double heard = 0, wanted = 0;
            for (long k = outAt + long(0.04 * kRate); k < outAt + long(0.2 * kRate); ++k) heard += double(out[size_t(2 * k)]) * out[size_t(2 * k)];
            for (long k = inAt + long(0.04 * tempo * kRate); k < inAt + long(0.2 * tempo * kRate); ++k)
                wanted += double(hits.stereo[size_t(2 * k)]) * hits.stereo[size_t(2 * k)];
            tail.levelDb += 10 * std::log10(heard * tempo / wanted) / 8;
        }
        return tail;
    };
    // Plain seams: no level matched, the overlap's short cross-fade, and no
    // tone stretched through the phase vocoder.
    rt::StretchScaler::Tuning seams;
    seams.vocoder = 0;
    rt::StretchScaler::Tuning unmatched = seams;
    unmatched.levelMatch = 0, unmatched.toneFadeMs = 0;
    for (const double tempo : {0.7, 0.84}) {
        SCOPED_TRACE(tempo);
        ASSERT_GT(judge(tempo, unmatched).worstRiseDb, 4.5) << "the fixture shows the swell";
        for (const auto& tuning : {seams, rt::StretchScaler::Tuning{}}) {
            SCOPED_TRACE(tuning.vocoder > 0 ? "with the phase vocoder" : "seams alone");
            const Tail tail = judge(tempo, tuning);
            EXPECT_LT(tail.worstRiseDb, 3.0) << "dB the wash rises within 12 ms";
            // The tail is kept down while its level comes back, but not lost.
            EXPECT_GT(tail.levelDb, -7.5) << "dB, the tail against a perfect stretch's";
        }
    }
}

TEST(StretchMusic, AVoiceAndChordUnderDrumsKeepTheirLevel) {
    // Slowing a mix down turns each drum tail's swell down at the seams; the
    // voice, piano and chord under the drums must not be turned down with it.
    const Material mix = mixedTrack(44100, 10);
    for (const double tempo : {0.7, 0.84}) {
        SCOPED_TRACE(tempo);
        const std::vector<float> out = stretched(mix, tempo);
        // Every 50 ms of output against the input's level at its place.
        const long window = 2205, inWindow = long(window * tempo);
        std::vector<double> levels;
        for (long at = window; (at + window) * tempo < mix.frames() && at + window < long(out.size() / 2); at += window) {
            const long from = long(at * tempo);
            double heard = 0, wanted = 0;
            for (long k = at; k < at + window; ++k) heard += double(out[size_t(2 * k)]) * out[size_t(2 * k)];
            for (long k = from; k < from + inWindow; ++k) wanted += double(mix.stereo[size_t(2 * k)]) * mix.stereo[size_t(2 * k)];
            levels.push_back(10 * std::log10((heard / double(window)) / (wanted / double(inWindow))));
        }
        EXPECT_GT(percentile(levels, 5), -3.0) << "dB, the quietest 5 % of the stretched mix against the input";
    }
}

TEST(StretchMusic, SlowedDownTheOutputNeverFallsUnderABriefDipOfTheInput) {
    // A chord struck every 250 ms dips for 10 ms 60 ms after each strike and
    // goes on 8 dB softer (a gate's brief dip, a note's release): slowing
    // down, the sound the vocoder takes over from after the strike's segment
    // (the input at its own pace) reaches the dip before the tempo does, and
    // held to that, the output fell 10-14 dB under the input until the next
    // strike.
    constexpr int kRate = 44100;
    Material chord;
    chord.name = "dipping chord", chord.rate = kRate;
    chord.stereo.resize(2 * 4 * kRate);
    auto levelDb = [](double u) {
        constexpr double kDip = 0.06, kDipLength = 0.010, kEdge = 0.002, kDipDb = -18, kAfterDb = -10;
        auto ramp = [&](double x) { return std::clamp(x / kEdge, 0.0, 1.0); };
        if (u < kDip) return 0.0;
        if (u < kDip + kDipLength) return kDipDb * ramp(u - kDip);
        return kDipDb + (kAfterDb - kDipDb) * ramp(u - kDip - kDipLength);
    };
    for (long i = 0; i < chord.frames(); ++i) {
        const double t = double(i) / kRate;
        double v = 0;
        for (const double f : {220.0, 277.18, 329.63})
            for (int h = 1; h * f < 8000; ++h) v += std::sin(2 * std::numbers::pi * f * h * t + h) / h;
        chord.stereo[size_t(2 * i)] = chord.stereo[size_t(2 * i + 1)] = float(0.03 * v * std::pow(10, levelDb(std::fmod(t, 0.25)) / 20));
    }
    rt::StretchScaler::Tuning unfloored;
    unfloored.inputLevelFloor = 0;
    for (const double tempo : {0.7, 0.84}) {
        SCOPED_TRACE(tempo);
        auto holes = [&](const rt::StretchScaler::Tuning& tuning) {
            const std::vector<float> out = stretched(chord, tempo, tuning);
            return findHoles(chord.stereo.data(), chord.frames(), out.data(), long(out.size() / 2), kRate, tempo);
        };
        ASSERT_GT(holes(unfloored).holes, 10) << "the fixture shows the fault";
        const Holes h = holes({});
        EXPECT_EQ(h.holes, 0) << "first at " << (h.times.empty() ? 0.0 : h.times.front()) << " s";
    }
}

TEST(StretchMusic, SlowedDownAToneOverASwingingOffsetKeepsItsLevel) {
    // A soft tone over an offset that swings between +-0.08 every 100 ms (a
    // recording's DC wander, which carries most of its level): the phase
    // vocoder turned the lowest bins with the tone's partial, and the offset,
    // coming out at random from frame to frame, cancelled in the overlap-add:
    // the output fell 10-15 dB under the input all along.
    constexpr int kRate = 44100;
    Material m;
    m.name = "tone over a swinging offset", m.rate = kRate;
    m.stereo.resize(2 * 6 * kRate);
    for (long i = 0; i < m.frames(); ++i) {
        const double t = double(i) / kRate;
        const double v = 0.02 * std::sin(2 * std::numbers::pi * 220 * t) + (std::fmod(t, 0.2) < 0.1 ? 0.08 : -0.08);
        m.stereo[size_t(2 * i)] = m.stereo[size_t(2 * i + 1)] = float(v);
    }
    for (const double tempo : {0.7, 0.84, 0.92}) {
        SCOPED_TRACE(tempo);
        const std::vector<float> out = stretched(m, tempo);
        const Holes h = findHoles(m.stereo.data(), m.frames(), out.data(), long(out.size() / 2), kRate, tempo);
        EXPECT_EQ(h.holes, 0) << "first at " << (h.times.empty() ? 0.0 : h.times.front()) << " s, "
                              << (h.depthsDb.empty() ? 0.0 : h.depthsDb.front()) << " dB under the input";
    }
}

}  // namespace
