#pragma once
#include <QString>
#include <functional>
#include <vector>

namespace velmora::test {

// Makes MP3 files for tests from signals they synthesise, with libmp3lame. The
// encoder's info frame is written, so a decoder knows the exact length.
struct Mp3Spec {
    int sampleRate = 44100;
    int channels = 2;
    bool vbr = false;
    int bitrateKbps = 128;  // CBR bitrate
    bool infoTag = true;    // false: plain frames, so files can be joined end to end
    int quality = 7;        // lame's 0 (best) .. 9 (fastest)
};

// A sine of `hz` at `amplitude` (0..1), `frames` long, both channels alike.
std::vector<float> sineSignal(int sampleRate, double hz, double amplitude, long frames);

// Encodes interleaved samples (`spec.channels` per frame) into `path`.
bool writeMp3(const QString& path, const std::vector<float>& interleaved, const Mp3Spec& spec);

}  // namespace velmora::test
