#pragma once
#include <cstddef>
#include <memory>
#include <vector>

namespace velmora {

// Estimates a track's tempo from its audio, fed in blocks as it is decoded.
// Only a compact onset envelope is kept (a few hundred values per second of
// audio), so memory stays small whatever the track's length. The answer is
// folded into [87.5, 175) BPM, or 0 when no steady beat is found.
// Not thread-safe: one analyzer belongs to one worker thread at a time.
class BpmAnalyzer {
public:
    explicit BpmAnalyzer(int sampleRate);
    ~BpmAnalyzer();
    BpmAnalyzer(const BpmAnalyzer&) = delete;
    BpmAnalyzer& operator=(const BpmAnalyzer&) = delete;

    // Adds `frames` frames of interleaved stereo float samples.
    void feed(const float* interleavedStereo, size_t frames);
    // Tempo of everything fed so far, in [87.5, 175), or 0 when none is found.
    double result() const;
    // False once enough audio has been analysed that more would not be read;
    // the caller may stop decoding for analysis then.
    bool wantsMore() const;

    // Lowest and highest tempo the result is folded into (upper bound excluded).
    static constexpr double kMinBpm = 87.5;
    static constexpr double kMaxBpm = 175.0;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace velmora
