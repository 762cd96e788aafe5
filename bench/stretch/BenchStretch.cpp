// Measures the engine's time-stretch in two ways.
//
// Music-like material (bench/stretch/StretchMaterial: a 128 BPM drum loop with
// hi-hats inside snare tails and ghost notes, a sung tone with vibrato,
// piano-like notes, a chord, a sine, a mix of them, a soft bass-heavy ambient
// passage with soft onsets five a second, a trance-gated synth with hats, and
// strong hits with flams and fast hats 10-35 ms behind them) is stretched at
// -30, -16, -8, +8, +16 and +30 % by the engine's stretcher and, when the
// `rubberband` program is installed, by Rubber Band R3 (`rubberband -3`) as
// the yardstick, and both renders are judged by one onset detector. Per ratio
// and stretcher (ours, r3) it prints:
//   strong_p95_ms_m30_ours: 2.1   p95 distance of the strongest quarter of onsets from their ideal time
//   all_p95_ms_m30_ours: ...      the same over every onset (a missed onset counts as 30 ms)
//   missing_m30_ours: 0           onsets not heard within 30 ms of their place, every material
//   replays_m30_ours: 0           onsets heard where the input has none (at least half as strong as
//                                 its weakest), every material; not counted: an onset of the material's
//                                 own that the input's detection merged with a neighbour (a slowed render
//                                 parts them), and on a steady tone (no onsets of its own) any no stronger
//                                 than the flux peaks its beating gives the tone held on as long as the
//                                 slowest render (a perfect stretch), which also stay out of the timing figures
//   replays_raw_m30_ours: 0       the same with the input's detections taken as they are
//   drums_missing_m30_ours, drums_doubled_m30_ours
//   vibrato_cents_m30_ours        RMS pitch-contour error of the vibrato tone
//   sine_thdn_db_m30_ours, chord_thdn_db_m30_ours
//   x_realtime_m30_ours           output seconds made per second of CPU (one stream)
//   clicks_per_min_m30_ours       clicks in the high band (above 2 kHz) per minute of render, every
//                                 material: 2-ms windows more than 10 dB above the input where the
//                                 render plays it (aligned within +-15 ms, then every shift within
//                                 +-1 ms; the input never under its loudest level -70 dB) that rise
//                                 6 dB over the render's own 10 ms before them (StretchMeasure.h)
//   loud_clicks_per_min_m30_ours  those not more than 6 dB under the render's next 8 ms: the ones
//                                 heard on their own, not an onset's attack smeared early
//   gap_fill_per_min_m30_ours     runs of such windows, 4 ms or longer, that are no transient: the
//                                 render sounding on where the input is quiet
//   holes_per_min_m30_ours        holes per minute of render, every material: runs of 12.5 ms or more
//                                 where the render's level (10-ms RMS windows every 2.5 ms, its constant
//                                 offset taken off) is 8 dB or more under the input's quietest window
//                                 within +-10 ms of its place, where that is within 35 dB of the input's
//                                 loudest (StretchMeasure.h)
//   chord_spurious_db_m30_ours    the strongest spectral peak of a stretched A major triad that is
//                                 none of its notes, dB under its strongest note
// A table of the last four per material and ratio follows, ours / r3, and
// one of the strongest quarter's p95 per material (the flams show there). Before
// them, click_measure_check: the click measure on the ambient passage with
// small steps put in (2.5 ms before onsets and between them), on the input
// itself played 4 ms late and, at +-30 %, on R3's render: it must find every
// step and no click without them. And hole_measure_check_m30: the hole
// measure on plain resamplings of the mix with dips cut in (15 dB, 25 ms): it
// must find each where it was cut and none without them, or the bench stops.
// VELMORA_R3_CACHE=<folder> keeps R3's renders between runs (they are slow);
// `--music` skips the click track below; VELMORA_STRETCH_TUNING sets the
// stretcher's tuning fields ("segmentMs=30,seekPenalty=0.2") to compare settings;
// VELMORA_STRETCH_EXTRAS=1 lists on stderr where each extra onset is heard and where each missing one belonged,
// and where each click, gap fill and hole lies (a hole with its depth under the input and its length), and,
// in a recording, each of the strongest quarter of its onsets heard more than 4 ms off its time (early or late);
// VELMORA_STRETCH_PERCENTS="-30,30" measures only those ratios;
// VELMORA_STRETCH_DUMP=<folder> writes our renders there (materials and recordings) as WAV files to listen to;
// VELMORA_STRETCH_FILES=<folder> judges the WAV and MP3 recordings in it too
// (the first VELMORA_STRETCH_SECONDS of each, 60 by default), ours / r3 in a
// table per file: clicks, loud clicks, gap fill and holes per minute, the strongest
// quarter of its onsets' p95 (ms) and onsets heard where it has none;
// bench/stretch/recordings.sh [folder] fetches and converts the real recordings
// the stretcher is judged on (five game soundtracks from Debian packages, into
// build/recordings by default; never commit them), then
// VELMORA_STRETCH_FILES=build/recordings VELMORA_STRETCH_SECONDS=400 judges them whole;
// VELMORA_STRETCH_PER_MATERIAL=1 the timing figures of each material apart
// (a steady chord's beating gives the detector onsets that no stretch keeps).
//
// The click track: a 127.3 BPM click track
// (4 ms clicks over a quiet pad), made as an MP3 at 44.1 and 48 kHz, played
// through the engine's offline render with its tempo changed, one minute of
// output per ratio. For each file rate and ratio it prints the worst distance
// of a heard click from its place on the beat (ms, no allowance for delay)
// and the clicks missing; then the worst and the sum over all of them:
//   stretch_worst_ms_44k_m30: 0.7        (m: minus, p: plus, in percent)
//   stretch_missing_44k_m30: 0
//   stretch_worst_ms: ...   stretch_missing: ...   stretch_extra: ...
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mpg123.h>
#include <memory>
#include <optional>
#include <vector>

#include "common/Mp3Fixture.h"
#include "audio/AudioEngine.h"
#include "audio/engine/NullBackends.h"
#include "audio/engine/Mp3Decoder.h"
#include "audio/rt/Scaler.h"
#include "common/ClickTrack.h"
#include "StretchMaterial.h"
#include "StretchMeasure.h"

using namespace velmora;
using namespace velmora::test;

namespace {

// The ratios measured; VELMORA_STRETCH_PERCENTS="-30,30" measures only those.
std::vector<double> percentsToMeasure() {
    std::vector<double> p;
    for (const QString& item : qEnvironmentVariable("VELMORA_STRETCH_PERCENTS").split(',', Qt::SkipEmptyParts)) p.push_back(item.toDouble());
    if (p.empty()) p = {-30, -16, -8, 8, 16, 30};
    return p;
}
const std::vector<double> kPercents = percentsToMeasure();

std::string ratioName(double percent) {
    char name[16];
    std::snprintf(name, sizeof name, "%c%.0f", percent < 0 ? 'm' : 'p', std::fabs(percent));
    return name;
}

struct VectorSource final : rt::FrameSource {
    const std::vector<float>* in = nullptr;
    long next = 0;
    void pull(float* dst, int frames) override {
        for (int i = 0; i < frames; ++i, ++next) {
            const bool held = next < long(in->size() / 2);
            dst[2 * i] = held ? (*in)[size_t(2 * next)] : 0.0f;
            dst[2 * i + 1] = held ? (*in)[size_t(2 * next + 1)] : 0.0f;
        }
    }
};

// The stretcher's tuning, changed by VELMORA_STRETCH_TUNING="segmentMs=30,seekPenalty=0.2"
// to measure other settings.
rt::StretchScaler::Tuning tuning() {
    rt::StretchScaler::Tuning t;
    const std::pair<const char*, double*> fields[] = {
        {"segmentMs", &t.segmentMs},     {"seekMs", &t.seekMs},           {"seekPenalty", &t.seekPenalty},
        {"overlapMs", &t.overlapMs},     {"onsetLeadMs", &t.onsetLeadMs}, {"onsetFadeMs", &t.onsetFadeMs},
        {"onsetGapMs", &t.onsetGapMs},   {"onsetRise", &t.onsetRise},     {"fractionTaps", &t.fractionTaps},
        {"powerFade", &t.powerFade}, {"levelMatch", &t.levelMatch}, {"noiseFadeMs", &t.noiseFadeMs}, {"driftMs", &t.driftMs},
        {"shortestSegmentMs", &t.shortestSegmentMs}, {"toneLikeness", &t.toneLikeness},
        {"periodSync", &t.periodSync}, {"noiseSeekMs", &t.noiseSeekMs}, {"levelRecoverDbPerMs", &t.levelRecoverDbPerMs}, {"toneFadeMs", &t.toneFadeMs}, {"vocoder", &t.vocoder}, {"attackShareDb", &t.attackShareDb},
        {"apartShare", &t.apartShare}, {"apartMs", &t.apartMs}, {"withinShare", &t.withinShare}, {"closeGapMs", &t.closeGapMs},
        {"lookedApartMs", &t.lookedApartMs}, {"gapFadeMs", &t.gapFadeMs}, {"gapDropDb", &t.gapDropDb},
        {"inPhaseAtOnceMs", &t.inPhaseAtOnceMs}, {"inPhaseAtOnceSkipMs", &t.inPhaseAtOnceSkipMs},
        {"inPhaseHeldGapMs", &t.inPhaseHeldGapMs}};
    for (const QString& item : qEnvironmentVariable("VELMORA_STRETCH_TUNING").split(',', Qt::SkipEmptyParts)) {
        const QStringList kv = item.split('=');
        for (const auto& [name, value] : fields)
            if (kv.size() == 2 && kv[0].trimmed() == QLatin1String(name)) *value = kv[1].toDouble();
    }
    return t;
}

// The engine's stretcher on one material, in blocks the size of an audio callback.
std::vector<float> stretchOurs(const Material& m, double tempo) {
    auto s = std::make_unique<rt::StretchScaler>(tuning());
    s->setMixRate(m.rate);
    s->configure(1.0, tempo);
    s->reset();
    VectorSource src;
    src.in = &m.stereo;
    const long frames = long(double(m.frames()) / tempo);
    std::vector<float> out(2 * size_t(frames));
    for (long done = 0; done < frames; done += 512) s->render(src, out.data() + 2 * done, int(std::min(512L, frames - done)));
    return out;
}

bool writeWav(const QString& path, const std::vector<float>& stereo, int rate) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    const uint32_t bytes = uint32_t(stereo.size() * 4);
    auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    f.write("RIFF", 4), u32(36 + bytes), f.write("WAVEfmt ", 8), u32(16);
    u16(3), u16(2), u32(uint32_t(rate)), u32(uint32_t(rate) * 8), u16(8), u16(32);  // IEEE float, stereo
    f.write("data", 4), u32(bytes);
    f.write(reinterpret_cast<const char*>(stereo.data()), qint64(bytes));
    return f.error() == QFile::NoError;
}

// Writes our render of a material at a ratio to VELMORA_STRETCH_DUMP, when set.
void dumpRender(const Material& m, double percent, const std::vector<float>& render) {
    const QString dump = qEnvironmentVariable("VELMORA_STRETCH_DUMP");
    if (dump.isEmpty()) return;
    QDir().mkpath(dump);
    writeWav(dump + "/" + QString::fromStdString(m.name + "-" + ratioName(percent)) + ".wav", render, m.rate);
}

// Reads a stereo WAV of 16-bit, 24-bit, 32-bit integer or 32-bit float
// samples; its rate goes to `rate` when given.
std::optional<std::vector<float>> readWav(const QString& path, int* rate = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = f.readAll();
    if (all.size() < 12 || !all.startsWith("RIFF") || all.mid(8, 4) != "WAVE") return std::nullopt;
    int format = 0, channels = 0, bits = 0;
    for (qsizetype at = 12; at + 8 <= all.size();) {
        uint32_t size;
        std::memcpy(&size, all.constData() + at + 4, 4);
        const QByteArray id = all.mid(at, 4);
        const char* data = all.constData() + at + 8;
        if (id == "fmt ") {
            uint16_t v;
            std::memcpy(&v, data, 2), format = v;
            std::memcpy(&v, data + 2, 2), channels = v;
            std::memcpy(&v, data + 14, 2), bits = v;
            uint32_t hz;
            std::memcpy(&hz, data + 4, 4);
            if (rate) *rate = int(hz);
            if (format == 0xFFFE) std::memcpy(&v, data + 24, 2), format = v;  // extensible: its sub-format
        } else if (id == "data" && channels == 2) {
            const qsizetype bytes = std::min<qsizetype>(size, all.size() - at - 8);
            const int width = bits / 8;
            std::vector<float> out(size_t(bytes / width));
            for (size_t i = 0; i < out.size(); ++i) {
                const char* s = data + i * size_t(width);
                if (format == 3 && bits == 32) std::memcpy(&out[i], s, 4);
                else if (bits == 16) { int16_t v; std::memcpy(&v, s, 2); out[i] = float(v) / 32768.0f; }
                else if (bits == 24) out[i] = float(int32_t((uint32_t(uint8_t(s[0])) << 8) | (uint32_t(uint8_t(s[1])) << 16) | (uint32_t(uint8_t(s[2])) << 24)) >> 8) / 8388608.0f;
                else if (bits == 32) { int32_t v; std::memcpy(&v, s, 4); out[i] = float(double(v) / 2147483648.0); }
                else return std::nullopt;
            }
            return out;
        }
        at += 8 + qsizetype(size) + (size & 1);
    }
    return std::nullopt;
}

// Rubber Band R3 on one material, through the command-line program; the
// wall time of the run is added to `seconds`.
std::optional<std::vector<float>> stretchR3(const QString& program, const QString& dir, const Material& m, double tempo,
                                            double& seconds) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(m.stereo.data()), qsizetype(m.stereo.size() * 4)));
    hash.addData(QByteArray::number(tempo, 'f', 6));
    const QString stem = dir + "/" + QString::fromStdString(m.name) + "-" + hash.result().toHex().left(12);
    const QString in = stem + "-in.wav", out = stem + "-r3.wav";
    if (QFile::exists(out) && !qEnvironmentVariableIsEmpty("VELMORA_R3_CACHE")) {
        if (auto cached = readWav(out)) return cached;
    }
    if (!writeWav(in, m.stereo, m.rate)) return std::nullopt;
    QProcess p;
    const auto start = std::chrono::steady_clock::now();
    p.start(program, {"-3", "-q", "-T" + QString::number(tempo, 'f', 6), in, out});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "rubberband failed: %s\n", p.readAllStandardError().constData());
        return std::nullopt;
    }
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    QFile::remove(in);
    return readWav(out);
}

// Clicks, gap fill and holes of one material's render, and the render's length.
struct HighBand {
    int clicks = 0, loudClicks = 0, gapFills = 0, holes = 0;
    double minutes = 0;
    void add(const HighBand& o) {
        clicks += o.clicks, loudClicks += o.loudClicks, gapFills += o.gapFills, holes += o.holes, minutes += o.minutes;
    }
    double perMinute(int count) const { return minutes > 0 ? count / minutes : 0; }
};

struct Figures {
    std::vector<double> errors, strongErrors;
    int replays = 0, rawReplays = 0, missing = 0, drumsMissing = 0, drumsDoubled = 0;
    double vibrato = 0, sineThdn = 0, chordThdn = 0, xRealtime = 0, chordSpurious = 0;
    std::vector<HighBand> highBand;  // per material
    std::vector<double> strongP95;   // per material: its strongest-quarter onsets' p95, ms
    HighBand total() const {
        HighBand t;
        for (const HighBand& h : highBand) t.add(h);
        return t;
    }
};

// The strongest flux peak a steady tone's own beating gives the detector
// over as long as its slowest render lasts: a perfect stretch of a steady
// tone is the tone held on, and its peaks fall where they fall, so a longer
// render shows more of them.
double steadyFloor(const Material& m, const std::vector<Onset>& input) {
    double floor = 0;
    for (const Onset& o : input) floor = std::max(floor, o.strength);
    const double seconds = double(m.frames()) / m.rate / (1 + kPercents[0] / 100) + 0.5;
    Material held;
    if (m.name == "chord") held = chord(m.rate, seconds);
    else if (m.name == "sine") held = sine(m.rate, seconds);
    else return floor;
    for (const Onset& o : detectOnsets(held.stereo.data(), held.frames(), held.rate)) floor = std::max(floor, o.strength);
    return floor;
}

// With VELMORA_STRETCH_EXTRAS set, where each click, gap fill and hole of a render lies, on stderr.
void listFaults(const std::string& name, double tempo, const char* who, const HighBandFaults& h, const Holes& holes) {
    if (!qEnvironmentVariableIsSet("VELMORA_STRETCH_EXTRAS")) return;
    for (const double at : h.clickTimes) std::fprintf(stderr, "click %s x%.2f %s at %.4f s\n", name.c_str(), tempo, who, at);
    for (const double at : h.gapFillTimes) std::fprintf(stderr, "gap fill %s x%.2f %s at %.4f s\n", name.c_str(), tempo, who, at);
    for (size_t k = 0; k < holes.times.size(); ++k)
        std::fprintf(stderr, "hole %s x%.2f %s at %.4f s, %.1f dB under the input, %.1f ms (render offset %.1f ms)\n", name.c_str(), tempo,
                     who, holes.times[k], holes.depthsDb[k], holes.lengthsMs[k], holes.offset * 1000);
}

// With VELMORA_STRETCH_EXTRAS set, where each of the strongest quarter of
// onsets is heard more than 4 ms off its time (early: under 0), with how far
// the input's onset before it lies, on stderr.
void listOffTime(const std::string& name, double tempo, const char* who, const std::vector<Onset>& input, const OnsetTiming& t,
                 double strong) {
    if (!qEnvironmentVariableIsSet("VELMORA_STRETCH_EXTRAS")) return;
    size_t k = 0;
    for (size_t i = 0; i < input.size(); ++i) {
        const double at = input[i].time / tempo;
        if (k >= t.strengths.size() || at <= 0.1) continue;
        if (input[i].strength != t.strengths[k]) continue;  // past the render's edge
        const double late = t.signedMs[k++];
        if (input[i].strength < strong || !(std::fabs(late) > 4)) continue;
        const double before = i > 0 ? (input[i].time - input[i - 1].time) * 1000 : 1e9;
        std::fprintf(stderr, "off %s x%.2f %s at %.4f s (input %.4f s, %.1f ms after an onset), %+.1f ms, strength %.0f\n", name.c_str(),
                     tempo, who, at, input[i].time, before, late, input[i].strength);
    }
}

// With VELMORA_STRETCH_EXTRAS set, where each extra onset is heard, and the
// input's onsets either side of its place, on stderr.
void listExtras(const std::string& name, double tempo, const char* who, const std::vector<Onset>& input, const OnsetTiming& t) {
    if (!qEnvironmentVariableIsSet("VELMORA_STRETCH_EXTRAS")) return;
    for (size_t k = 0; k < t.extraTimes.size(); ++k) {
        const double inputTime = t.extraTimes[k] * tempo;
        auto next = std::lower_bound(input.begin(), input.end(), inputTime, [](const Onset& o, double v) { return o.time < v; });
        const double after = next != input.end() ? next->time - inputTime : 1e9;
        const double before = next != input.begin() ? inputTime - std::prev(next)->time : 1e9;
        std::fprintf(stderr, "extra %s x%.2f %s at %.4f s (input %.4f s, %.1f ms after an onset, %.1f ms before one), strength %.0f\n",
                     name.c_str(), tempo, who, t.extraTimes[k], inputTime, before * 1000, after * 1000, t.extraStrengths[k]);
    }
}

Figures judge(const std::vector<Material>& materials, const std::vector<std::vector<Onset>>& inputOnsets,
              const std::vector<double>& steadyFloors, const std::vector<std::vector<float>>& renders, double tempo,
              double strongThreshold, double weakest, const char* who) {
    Figures f;
    for (size_t i = 0; i < materials.size(); ++i) {
        const Material& m = materials[i];
        const std::vector<float>& out = renders[i];
        const long frames = long(out.size() / 2);
        const std::vector<Onset> heard = detectOnsets(out.data(), frames, m.rate);
        const double seconds = double(frames) / m.rate;
        // Counted as every earlier run counted: the input's detections are the reference, whatever they are.
        f.rawReplays += compareOnsets(inputOnsets[i], heard, tempo, seconds, 30, weakest / 2).extra;
        // A steady tone has no onsets: what the detector finds in it is beating
        // between its partials, which no stretch keeps in place. There a heard
        // onset counts only when stronger than the strongest of those.
        const bool steady = m.onsets.empty();
        const double floor = steady ? std::max(weakest / 2, steadyFloors[i]) : weakest / 2;
        OnsetTiming t = compareOnsets(steady ? std::vector<Onset>{} : inputOnsets[i], heard, tempo, seconds, 30, floor);
        if (!steady) dropMergedOnsets(t, m.onsets, inputOnsets[i], tempo);
        std::vector<double> strong;
        for (size_t k = 0; k < t.errorsMs.size(); ++k) {
            f.errors.push_back(t.errorsMs[k]);
            if (t.strengths[k] >= strongThreshold) f.strongErrors.push_back(t.errorsMs[k]), strong.push_back(t.errorsMs[k]);
        }
        f.strongP95.push_back(strong.empty() ? std::nan("") : percentile(strong, 95));
        f.replays += t.extra;
        if (qEnvironmentVariableIsSet("VELMORA_STRETCH_PER_MATERIAL")) {
            const auto over5 = std::count_if(t.errorsMs.begin(), t.errorsMs.end(), [](double ms) { return ms > 5; });
            std::fprintf(stderr, "material %s x%.2f %s: %d onsets, %d missing, p50 %.1f ms, p95 %.1f ms, %ld over 5 ms, %d extra, "
                         "%zu strong p95 %.1f ms\n", m.name.c_str(), tempo, who, t.expected, t.missing, percentile(t.errorsMs, 50),
                         percentile(t.errorsMs, 95), long(over5), t.extra, strong.size(), percentile(strong, 95));
        }
        if (qEnvironmentVariableIsSet("VELMORA_STRETCH_EXTRAS"))
            for (const double at : t.missingTimes)
                std::fprintf(stderr, "missing %s x%.2f at %.4f s (input %.4f s)\n", m.name.c_str(), tempo, at, at * tempo);
        listExtras(m.name, tempo, who, inputOnsets[i], t);
        f.missing += t.missing;
        if (m.name == "drums") f.drumsMissing = t.missing, f.drumsDoubled = t.extra;
        if (m.vibratoHz > 0) f.vibrato = vibratoErrorCents(out.data(), frames, m, tempo);
        if (m.name == "sine") f.sineThdn = thdnDb(out.data(), frames, m);
        if (m.name == "chord") f.chordThdn = thdnDb(out.data(), frames, m);
        const HighBandFaults h = highBandFaults(m.stereo.data(), m.frames(), out.data(), frames, m.rate, tempo);
        const Holes holes = findHoles(m.stereo.data(), m.frames(), out.data(), frames, m.rate, tempo);
        f.highBand.push_back({h.clicks, h.loudClicks, h.gapFills, holes.holes, h.minutes});
        listFaults(m.name, tempo, who, h, holes);
    }
    return f;
}

// The click measure on renders with small steps put in at known places, where
// handover clicks sit (2.5 ms before an onset) and half way between onsets:
// a measure that misses them, or counts clicks where there are none, is not
// to be trusted.
struct StepCheck {
    int inserted = 0, found = 0, without = 0;
};

StepCheck checkClickMeasure(const Material& m, std::vector<float> render, double tempo, double lateSeconds = 0) {
    const double seconds = double(render.size() / 2) / m.rate;
    std::vector<double> at;
    for (size_t k = 1; k + 1 < m.onsets.size(); k += 2)
        for (const double t : {m.onsets[k] / tempo - 0.0025 + lateSeconds, (m.onsets[k] + m.onsets[k + 1]) / 2 / tempo + lateSeconds})
            if (t > 0.15 && t < seconds - 0.15) at.push_back(t);
    StepCheck c;
    c.inserted = int(at.size());
    c.without = highBandFaults(m.stereo.data(), m.frames(), render.data(), long(render.size() / 2), m.rate, tempo).clicks;
    addSteps(render, m.rate, at);
    const HighBandFaults h = highBandFaults(m.stereo.data(), m.frames(), render.data(), long(render.size() / 2), m.rate, tempo);
    for (const double t : at)
        c.found += std::any_of(h.clickTimes.begin(), h.clickTimes.end(), [&](double click) { return std::fabs(click - t) <= 0.003; });
    return c;
}

// The hole measure on plain resamplings of the mix, with dips of 15 dB and
// 25 ms cut in at known places: it must find each there and nothing else.
bool checkHoleMeasure(const Material& m) {
    bool good = true;
    for (const double percent : kPercents) {
        const double tempo = 1 + percent / 100;
        std::vector<float> render = resampled(m, tempo);
        const Holes without = findHoles(m.stereo.data(), m.frames(), render.data(), long(render.size() / 2), m.rate, tempo);
        const std::vector<double> cuts = holeCutTimes(m, tempo);
        cutHoles(render, m.rate, cuts);
        const Holes h = findHoles(m.stereo.data(), m.frames(), render.data(), long(render.size() / 2), m.rate, tempo);
        int found = 0;
        for (const double t : cuts)
            found += std::any_of(h.times.begin(), h.times.end(), [&](double at) { return std::fabs(at - t) <= 0.010; });
        std::printf("hole_measure_check_%s: found %d of %d cut, %d holes in all, %d without them\n", ratioName(percent).c_str(), found,
                    int(cuts.size()), h.holes, without.holes);
        good = good && found == int(cuts.size()) && h.holes == found && without.holes == 0;
    }
    return good;
}

void printCheck(const char* name, const StepCheck& c) {
    std::printf("%s: found %d of %d inserted, %d clicks without them\n", name, c.found, c.inserted, c.without);
}

void print(const char* what, const std::string& ratio, const char* who, double value, const char* format = "%.1f") {
    std::printf("%s_%s_%s: ", what, ratio.c_str(), who);
    std::printf(format, value);
    std::printf("\n");
}

// Decodes an MP3 to interleaved stereo at its own rate, the engine's way.
std::optional<std::vector<float>> readMp3(const QString& path, int& rate) {
    mpg123_handle* decoder = newMp3Decoder();
    if (!decoder) return std::nullopt;
    std::optional<std::vector<float>> out;
    long hz = 0;
    int channels = 0, encoding = 0;
    if (mpg123_open(decoder, QFile::encodeName(path).constData()) == MPG123_OK &&
        mpg123_getformat(decoder, &hz, &channels, &encoding) == MPG123_OK) {
        out.emplace();
        std::vector<float> block(8192);
        int result = MPG123_OK;
        while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
            size_t bytes = 0;
            result = mpg123_read(decoder, reinterpret_cast<unsigned char*>(block.data()), block.size() * sizeof(float), &bytes);
            out->insert(out->end(), block.begin(), block.begin() + long(bytes / sizeof(float)));
        }
        if (result != MPG123_DONE || out->empty()) out.reset();
        rate = int(hz);
    }
    deleteMp3Decoder(decoder);
    return out;
}

// Recordings from outside (VELMORA_STRETCH_FILES=<folder>, WAV or MP3, the
// first VELMORA_STRETCH_SECONDS of each, 60 by default) through our stretcher
// and R3: their truth is unknown, so each is judged against itself, its own
// onsets as the detector finds them.
void benchFiles(const QString& folder, const QString& rubberband, const QString& r3Dir) {
    const double most = qEnvironmentVariableIsSet("VELMORA_STRETCH_SECONDS") ? qEnvironmentVariable("VELMORA_STRETCH_SECONDS").toDouble() : 60;
    QStringList paths;
    for (QDirIterator it(folder, {"*.wav", "*.WAV", "*.mp3", "*.MP3"}, QDir::Files); it.hasNext();) paths << it.next();
    paths.sort();
    for (const QString& path : paths) {
        Material m;
        m.name = QFileInfo(path).completeBaseName().toStdString();
        const bool mp3 = path.endsWith(".mp3", Qt::CaseInsensitive);
        auto samples = mp3 ? readMp3(path, m.rate) : readWav(path, &m.rate);
        if (!samples || m.rate <= 0) {
            std::printf("file \"%s\": not read (a stereo WAV or an MP3)\n", qPrintable(path));
            continue;
        }
        m.stereo = std::move(*samples);
        m.stereo.resize(std::min(m.stereo.size(), 2 * size_t(most * m.rate)));
        const std::vector<Onset> input = detectOnsets(m.stereo.data(), m.frames(), m.rate);
        std::vector<double> strengths;
        for (const Onset& o : input) strengths.push_back(o.strength);
        const double strong = percentile(strengths, 75), weakest = percentile(strengths, 0);
        struct Row {
            const char* name;
            std::vector<std::string> cells;
        };
        std::vector<Row> rows = {{"clicks/min", {}}, {"loud clicks/min", {}}, {"gap fill/min", {}}, {"holes/min", {}},
                                 {"strong p95 ms", {}}, {"replays", {}}};
        for (const double percent : kPercents) {
            const double tempo = 1 + percent / 100;
            double seconds = 0;
            std::vector<std::vector<float>> renders = {stretchOurs(m, tempo)};
            dumpRender(m, percent, renders.front());
            if (!rubberband.isEmpty())
                if (auto r3 = stretchR3(rubberband, r3Dir, m, tempo, seconds)) renders.push_back(std::move(*r3));
            std::vector<double> figures[6];
            for (const std::vector<float>& out : renders) {
                const long frames = long(out.size() / 2);
                const HighBandFaults h = highBandFaults(m.stereo.data(), m.frames(), out.data(), frames, m.rate, tempo);
                const Holes holes = findHoles(m.stereo.data(), m.frames(), out.data(), frames, m.rate, tempo);
                listFaults(m.name, tempo, &out == &renders.front() ? "ours" : "r3", h, holes);
                const OnsetTiming t = compareOnsets(input, detectOnsets(out.data(), frames, m.rate), tempo, double(frames) / m.rate, 30, weakest / 2);
                std::vector<double> strongErrors;
                for (size_t k = 0; k < t.errorsMs.size(); ++k)
                    if (t.strengths[k] >= strong) strongErrors.push_back(t.errorsMs[k]);
                listOffTime(m.name, tempo, &out == &renders.front() ? "ours" : "r3", input, t, strong);
                listExtras(m.name, tempo, &out == &renders.front() ? "ours" : "r3", input, t);
                const double minutes = std::max(h.minutes, 1e-9);
                figures[0].push_back(h.clicks / minutes), figures[1].push_back(h.loudClicks / minutes);
                figures[2].push_back(h.gapFills / minutes), figures[3].push_back(holes.holes / std::max(holes.minutes, 1e-9));
                figures[4].push_back(percentile(strongErrors, 95)), figures[5].push_back(t.extra);
            }
            for (size_t r = 0; r < rows.size(); ++r) {
                char text[32];
                if (figures[r].size() > 1) std::snprintf(text, sizeof text, "%.1f / %.1f", figures[r][0], figures[r][1]);
                else std::snprintf(text, sizeof text, "%.1f", figures[r][0]);
                rows[r].cells.push_back(text);
            }
        }
        std::printf("\nfile \"%s\" (%.1f s at %d Hz, %zu onsets), ours / r3\n%-16s", m.name.c_str(), double(m.frames()) / m.rate, m.rate,
                    input.size(), "");
        for (const double percent : kPercents) std::printf("%16s", ratioName(percent).c_str());
        std::printf("\n");
        for (const Row& row : rows) {
            std::printf("%-16s", row.name);
            for (const std::string& cell : row.cells) std::printf("%16s", cell.c_str());
            std::printf("\n");
        }
        std::fflush(stdout);
    }
}

// Clicks, loud clicks, gap fill and holes per minute of each material at each ratio,
// ours / R3, each material's strongest onsets' p95, and the chord's strongest
// spurious peak.
void printHighBandTable(const std::vector<Material>& materials, const std::vector<std::pair<Figures, std::optional<Figures>>>& table) {
    auto cell = [](double ours, std::optional<double> r3) {
        char text[32];
        if (r3) std::snprintf(text, sizeof text, "%.1f / %.1f", ours, *r3);
        else std::snprintf(text, sizeof text, "%.1f", ours);
        return std::isnan(ours) ? std::string("-") : std::string(text);
    };
    using Count = int HighBand::*;
    const std::pair<const char*, Count> figures[] = {
        {"clicks per minute", &HighBand::clicks}, {"loud clicks per minute", &HighBand::loudClicks}, {"gap fill per minute", &HighBand::gapFills},
        {"holes per minute", &HighBand::holes}};
    for (const auto& [title, count] : figures) {
        std::printf("\n%s, ours / r3\n%-10s", title, "");
        for (const double percent : kPercents) std::printf("%16s", ratioName(percent).c_str());
        std::printf("\n");
        for (size_t i = 0; i <= materials.size(); ++i) {
            std::printf("%-10s", i < materials.size() ? materials[i].name.c_str() : "total");
            for (const auto& [o, r] : table) {
                const HighBand a = i < materials.size() ? o.highBand[i] : o.total();
                std::optional<double> b;
                if (r) {
                    const HighBand h = i < materials.size() ? r->highBand[i] : r->total();
                    b = h.perMinute(h.*count);
                }
                std::printf("%16s", cell(a.perMinute(a.*count), b).c_str());
            }
            std::printf("\n");
        }
    }
    std::printf("\nstrongest quarter of onsets, p95 (ms), ours / r3\n");
    for (size_t i = 0; i < materials.size(); ++i) {
        if (std::isnan(table.front().first.strongP95[i])) continue;  // none of its onsets among the strongest
        std::printf("%-10s", materials[i].name.c_str());
        for (const auto& [o, r] : table) std::printf("%16s", cell(o.strongP95[i], r ? std::optional(r->strongP95[i]) : std::nullopt).c_str());
        std::printf("\n");
    }
    std::printf("\nchord spurious peak (dB under its strongest note), ours / r3\n%-10s", "triad");
    for (const auto& [o, r] : table) std::printf("%16s", cell(o.chordSpurious, r ? std::optional(r->chordSpurious) : std::nullopt).c_str());
    std::printf("\n\n");
}

// The music-like material through our stretcher and R3, side by side.
int benchMusic(const QString& tempDir) {
    constexpr int kRate = 44100;
    const std::vector<Material> materials = {drumLoop(kRate, 15),      vibratoTone(kRate, 6), pianoNotes(kRate, 8),
                                             chord(kRate, 4),          sine(kRate, 4),        mixedTrack(kRate, 15),
                                             ambientPassage(kRate, 8), gatedSynth(kRate, 8),  flams(kRate, 8)};
    // Its spurious peaks: a chord whose notes a stretcher can mix into tones of its own.
    const Material triad = majorTriad(kRate, 4);
    const Material& ambient = materials[6];
    {
        // The measure first: the ambient passage itself, 4 ms late, with steps put in.
        const long lateFrames = long(0.004 * kRate);
        std::vector<float> late(ambient.stereo.size(), 0.0f);
        std::copy(ambient.stereo.begin(), ambient.stereo.end() - 2 * lateFrames, late.begin() + 2 * lateFrames);
        printCheck("click_measure_check", checkClickMeasure(ambient, late, 1.0, double(lateFrames) / kRate));
    }
    if (!checkHoleMeasure(materials[5])) {
        std::fprintf(stderr, "the hole measure misses holes cut on purpose, or finds some in a plain resampling: its figures are not to be trusted\n");
        return 1;
    }
    std::vector<std::vector<Onset>> inputOnsets;
    std::vector<double> strengths;
    for (const Material& m : materials) {
        inputOnsets.push_back(detectOnsets(m.stereo.data(), m.frames(), m.rate));
        for (const Onset& o : inputOnsets.back()) strengths.push_back(o.strength);
        if (m.onsets.empty()) continue;
        // The detector itself, on the input: every known onset found, nothing else.
        std::vector<Onset> known;
        for (const double t : m.onsets) known.push_back({t, 1});
        const OnsetTiming self = compareOnsets(known, inputOnsets.back(), 1.0, double(m.frames()) / m.rate, 10);
        std::printf("detector_%s_found: %d of %d (extra %d, p95 %.1f ms)\n", m.name.c_str(), self.expected - self.missing,
                    self.expected, self.extra, percentile(self.errorsMs, 95));
    }
    std::vector<double> steadyFloors;
    for (size_t i = 0; i < materials.size(); ++i) steadyFloors.push_back(steadyFloor(materials[i], inputOnsets[i]));
    const double strongThreshold = percentile(strengths, 75);
    // A heard onset at half the weakest of the input's counts; fainter flux is a seam, not a hit.
    const double weakest = percentile(strengths, 0);

    QString rubberband = QStandardPaths::findExecutable("rubberband");
    if (rubberband.isEmpty())
        std::printf("r3: the rubberband program is not installed (Debian: rubberband-cli); R3 columns skipped\n");
    QString r3Dir = qEnvironmentVariable("VELMORA_R3_CACHE");
    if (r3Dir.isEmpty()) r3Dir = tempDir;
    QDir().mkpath(r3Dir);

    Figures worst;
    worst.sineThdn = worst.chordThdn = worst.chordSpurious = -1000, worst.xRealtime = 1e30;
    double worstClicks = 0, worstLoudClicks = 0, worstGapFill = 0, worstHoles = 0;
    std::vector<std::pair<Figures, std::optional<Figures>>> table;
    double worstMargin = -1e30;
    int r3Replays = 0;
    for (const double percent : kPercents) {
        const double tempo = 1 + percent / 100;
        const std::string ratio = ratioName(percent);
        std::vector<std::vector<float>> ours;
        double outSeconds = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const Material& m : materials) ours.push_back(stretchOurs(m, tempo)), outSeconds += double(ours.back().size() / 2) / m.rate;
        const double cpu = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        for (size_t i = 0; i < materials.size(); ++i) dumpRender(materials[i], percent, ours[i]);
        Figures o = judge(materials, inputOnsets, steadyFloors, ours, tempo, strongThreshold, weakest, "ours");
        o.xRealtime = outSeconds / cpu;
        const std::vector<float> oursTriad = stretchOurs(triad, tempo);
        o.chordSpurious = spuriousPeakDb(oursTriad.data(), long(oursTriad.size() / 2), triad);
        std::optional<Figures> r;
        if (!rubberband.isEmpty()) {
            std::vector<std::vector<float>> r3;
            double seconds = 0, r3Out = 0;
            for (const Material& m : materials) {
                auto out = stretchR3(rubberband, r3Dir, m, tempo, seconds);
                if (!out) break;
                r3.push_back(std::move(*out));
                r3Out += double(r3.back().size() / 2) / m.rate;
            }
            double triadSeconds = 0;
            const auto r3Triad = r3.size() == materials.size() ? stretchR3(rubberband, r3Dir, triad, tempo, triadSeconds) : std::nullopt;
            if (r3Triad) {
                r = judge(materials, inputOnsets, steadyFloors, r3, tempo, strongThreshold, weakest, "r3");
                r->xRealtime = seconds > 0 ? r3Out / seconds : 0;
                r->chordSpurious = spuriousPeakDb(r3Triad->data(), long(r3Triad->size() / 2), triad);
                // The measure on a clean stretch: R3's render of the ambient passage, steps put in.
                if (std::fabs(percent) == 30)
                    printCheck(("click_measure_check_r3_" + ratio).c_str(), checkClickMeasure(ambient, r3[6], tempo));
            }
        }
        for (const auto& [who, f] : {std::pair<const char*, const Figures*>{"ours", &o}, {"r3", r ? &*r : nullptr}}) {
            if (!f) continue;
            print("strong_p95_ms", ratio, who, percentile(f->strongErrors, 95));
            print("all_p95_ms", ratio, who, percentile(f->errors, 95));
            print("missing", ratio, who, f->missing, "%.0f");
            print("replays", ratio, who, f->replays, "%.0f");
            print("replays_raw", ratio, who, f->rawReplays, "%.0f");
            print("drums_missing", ratio, who, f->drumsMissing, "%.0f");
            print("drums_doubled", ratio, who, f->drumsDoubled, "%.0f");
            print("vibrato_cents", ratio, who, f->vibrato);
            print("sine_thdn_db", ratio, who, f->sineThdn);
            print("chord_thdn_db", ratio, who, f->chordThdn);
            print("x_realtime", ratio, who, f->xRealtime, "%.0f");
            const HighBand h = f->total();
            print("clicks_per_min", ratio, who, h.perMinute(h.clicks));
            print("loud_clicks_per_min", ratio, who, h.perMinute(h.loudClicks));
            print("gap_fill_per_min", ratio, who, h.perMinute(h.gapFills));
            print("holes_per_min", ratio, who, h.perMinute(h.holes));
            print("chord_spurious_db", ratio, who, f->chordSpurious);
        }
        std::fflush(stdout);
        if (r) worstMargin = std::max(worstMargin, percentile(o.strongErrors, 95) - percentile(r->strongErrors, 95));
        if (r) r3Replays += r->replays;
        worst.replays += o.replays, worst.drumsMissing += o.drumsMissing, worst.drumsDoubled += o.drumsDoubled;
        worst.vibrato = std::max(worst.vibrato, o.vibrato);
        worst.sineThdn = std::max(worst.sineThdn, o.sineThdn);
        worst.chordThdn = std::max(worst.chordThdn, o.chordThdn);
        worst.xRealtime = std::min(worst.xRealtime, o.xRealtime);
        worst.chordSpurious = std::max(worst.chordSpurious, o.chordSpurious);
        const HighBand h = o.total();
        worstClicks = std::max(worstClicks, h.perMinute(h.clicks));
        worstLoudClicks = std::max(worstLoudClicks, h.perMinute(h.loudClicks));
        worstGapFill = std::max(worstGapFill, h.perMinute(h.gapFills));
        worstHoles = std::max(worstHoles, h.perMinute(h.holes));
        table.emplace_back(std::move(o), std::move(r));
    }
    printHighBandTable(materials, table);
    if (const QString files = qEnvironmentVariable("VELMORA_STRETCH_FILES"); !files.isEmpty()) benchFiles(files, rubberband, r3Dir);
    if (worstMargin > -1e29) std::printf("music_strong_p95_over_r3_ms: %.1f\n", worstMargin);
    std::printf("music_replays: %d\n", worst.replays);
    if (worstMargin > -1e29) std::printf("music_replays_r3: %d\n", r3Replays);
    std::printf("music_drums_missing: %d\n", worst.drumsMissing);
    std::printf("music_drums_doubled: %d\n", worst.drumsDoubled);
    std::printf("music_vibrato_cents: %.1f\n", worst.vibrato);
    std::printf("music_sine_thdn_db: %.1f\n", worst.sineThdn);
    std::printf("music_chord_thdn_db: %.1f\n", worst.chordThdn);
    std::printf("music_x_realtime: %.0f\n", worst.xRealtime);
    std::printf("music_clicks_per_min: %.1f\n", worstClicks);
    std::printf("music_loud_clicks_per_min: %.1f\n", worstLoudClicks);
    std::printf("music_gap_fill_per_min: %.1f\n", worstGapFill);
    std::printf("music_holes_per_min: %.1f\n", worstHoles);
    std::printf("music_chord_spurious_db: %.1f\n", worst.chordSpurious);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    qputenv("VELMORA_HOME", dir.path().toUtf8());
    if (benchMusic(dir.path()) != 0) return 1;
    if (argc > 1 && std::strcmp(argv[1], "--music") == 0) return 0;
    const double percents[] = {-30, -20, -8, 6, 8, 20, 30};
    constexpr int kOutSeconds = 60;
    double worst = 0;
    int missing = 0, extra = 0;
    for (const int fileRate : {44100, 48000}) {
        ClickTrackSpec spec;
        spec.sampleRate = fileRate;
        spec.seconds = kOutSeconds * 1.3 + 2;  // enough for a minute at +30 %
        const QString path = dir.path() + QStringLiteral("/clicks%1.mp3").arg(fileRate);
        Mp3Spec mp3;
        mp3.sampleRate = fileRate;
        mp3.bitrateKbps = 192;
        if (!writeMp3(path, clickTrack(spec), mp3)) {
            std::fprintf(stderr, "cannot make the click track\n");
            return 1;
        }
        for (const double percent : percents) {
            AudioEngine e(std::make_unique<OfflineBackend>());
            e.InitPlayers(4, 0, 0, 0, 0, 0);
            if (!e.LoadSound(0, path)) return 1;
            e.SetTempo(0, float(percent));
            e.PlaySound(0);
            const int rate = e.sampleRate();
            std::vector<float> out(size_t(kOutSeconds) * size_t(rate) * 2);
            for (long done = 0; done < long(out.size() / 2); done += 4410) {
                const int n = int(std::min<long>(4410, long(out.size() / 2) - done));
                e.renderOffline(2, out.data() + 2 * done, n);
                e.deliverEvents();
            }
            const BeatMeasure m = measureBeat(out.data(), long(out.size() / 2), rate, spec, 1 + percent / 100);
            const char sign = percent < 0 ? 'm' : 'p';
            const int k = fileRate / 1000;
            std::printf("stretch_worst_ms_%dk_%c%.0f: %.1f\n", k, sign, std::fabs(percent), m.worstMs);
            std::printf("stretch_missing_%dk_%c%.0f: %d\n", k, sign, std::fabs(percent), m.missing);
            std::fflush(stdout);
            worst = std::max(worst, m.worstMs);
            missing += m.missing;
            extra += m.extra;
        }
    }
    std::printf("stretch_worst_ms: %.1f\n", worst);
    std::printf("stretch_missing: %d\n", missing);
    std::printf("stretch_extra: %d\n", extra);
    return 0;
}
