// Runs the BPM analyzer over generated tracks (70 to 180 BPM, five drum
// patterns, with a noise bed and a chord pad) and prints, last:
//   bpm_exact: hits/tracks     (within +-0.05 BPM of the folded truth)
//   bpm_s_per_min: seconds     (analysis CPU seconds per minute of audio, median of runs)
#include "audio/analysis/BpmAnalyzer.h"
#include "audio/analysis/BeatSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

using namespace velmora;

namespace {

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec * 1e-9;
}

double fold(double bpm) {
    while (bpm < BpmAnalyzer::kMinBpm) bpm *= 2;
    while (bpm >= BpmAnalyzer::kMaxBpm) bpm /= 2;
    return bpm;
}

// Tempos spread over 70..180 with fractional values, none within 1 BPM of a
// folding edge (87.5 and 175), where the folded truth is ambiguous.
std::vector<double> benchTempos() {
    std::vector<double> out;
    for (double bpm = 70.0; bpm <= 180.0; bpm += 4.37) {
        const bool nearEdge = std::fabs(bpm - 87.5) < 1.0 || std::fabs(bpm - 175.0) < 1.0;
        if (!nearEdge) out.push_back(bpm);
    }
    out.push_back(180.0);
    return out;
}

double analyse(const std::vector<float>& audio, int rate, double& cpu) {
    const double t0 = cpuSeconds();
    BpmAnalyzer a(rate);
    // Blocks of the size a decoder hands out.
    const size_t block = 1152;
    const size_t frames = audio.size() / 2;
    for (size_t at = 0; at < frames; at += block) a.feed(audio.data() + 2 * at, std::min(block, frames - at));
    const double bpm = a.result();
    cpu += cpuSeconds() - t0;
    return bpm;
}

}  // namespace

int main() {
    const BeatPattern patterns[] = {BeatPattern::Click, BeatPattern::Kick, BeatPattern::FullKit,
                                    BeatPattern::HalfTime, BeatPattern::Syncopated};
    const std::vector<double> tempos = benchTempos();
    const double seconds = 60.0;
    const int runs = 3;

    struct Track {
        BeatTrackSpec spec;
        std::vector<float> audio;
    };
    std::vector<Track> tracks;
    uint32_t seed = 7;
    for (BeatPattern p : patterns)
        for (double bpm : tempos) {
            BeatTrackSpec s;
            s.bpm = bpm;
            s.pattern = p;
            s.seconds = seconds;
            s.noiseLevel = 0.03f;
            s.padLevel = 0.2f;
            s.startOffset = 0.05 + 0.01 * (seed % 37);
            s.seed = seed++;
            tracks.push_back({s, renderBeatTrack(s)});
        }

    int hits = 0;
    std::vector<double> perMinute;
    for (int run = 0; run < runs; ++run) {
        double cpu = 0;
        int runHits = 0;
        for (const Track& t : tracks) {
            const double got = analyse(t.audio, t.spec.sampleRate, cpu);
            const double want = fold(t.spec.bpm);
            const bool ok = std::fabs(got - want) <= 0.05;
            runHits += ok;
            if (run == 0)
                std::printf("%-11s %7.3f -> %8.4f  (truth %8.4f, error %+.4f)%s\n", beatPatternName(t.spec.pattern).c_str(),
                            t.spec.bpm, got, want, got - want, ok ? "" : "  MISS");
        }
        hits = runHits;
        perMinute.push_back(cpu / (tracks.size() * seconds / 60.0));
    }
    std::sort(perMinute.begin(), perMinute.end());
    std::printf("bpm_exact: %d/%zu\n", hits, tracks.size());
    std::printf("bpm_s_per_min: %.4f\n", perMinute[perMinute.size() / 2]);
    return 0;
}
