/*
 * Synthesises test signals and encodes them into MP3 files with libmp3lame. sineSignal builds
 * interleaved stereo samples. writeMp3 then configures an encoder from an Mp3Spec and splits the
 * interleaved input into left and right planes. It encodes and flushes into one buffer, overwrites
 * the reserved first frame with the info frame when asked, and writes the whole buffer to the
 * path. Once lame_init succeeds, every return path closes the encoder handle.
 */
#include "common/Mp3Fixture.h"

#include <lame/lame.h>

#include <QFile>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace velmora::test {

std::vector<float> sineSignal(int sampleRate, double hz, double amplitude, long frames) {
    std::vector<float> s(size_t(frames) * 2);
    for (long i = 0; i < frames; ++i) {
        // Sample i sits at phase 2π·hz·i/sampleRate, so 441 Hz at 44100 Hz repeats every 100
        // samples.
        const float v = float(amplitude * std::sin(2.0 * std::numbers::pi * hz * double(i) / sampleRate));
        s[size_t(2 * i)] = v;
        s[size_t(2 * i + 1)] = v;
    }
    return s;
}

bool writeMp3(const QString& path, const std::vector<float>& in, const Mp3Spec& spec) {
    lame_global_flags* gf = lame_init();
    if (!gf) return false;
    lame_set_in_samplerate(gf, spec.sampleRate);
    lame_set_out_samplerate(gf, spec.sampleRate);
    lame_set_num_channels(gf, spec.channels);
    lame_set_mode(gf, spec.channels == 1 ? MONO : JOINT_STEREO);
    lame_set_bWriteVbrTag(gf, spec.infoTag ? 1 : 0);
    lame_set_quality(gf, spec.quality);
    if (spec.vbr) {
        lame_set_VBR(gf, vbr_default);
        lame_set_VBR_quality(gf, 4);
    } else {
        lame_set_VBR(gf, vbr_off);
        lame_set_brate(gf, spec.bitrateKbps);
    }
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return false;
    }
    // Integer division drops a trailing partial frame: 5 samples with 2 channels give 2 frames.
    const long frames = long(in.size()) / spec.channels;
    std::vector<float> left(static_cast<size_t>(frames)), right(static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i) {
        left[size_t(i)] = in[size_t(i * spec.channels)];
        // Mono input is copied into the right plane as well, because the float encode call always
        // takes two planes.
        right[size_t(i)] = spec.channels == 2 ? in[size_t(i * 2 + 1)] : left[size_t(i)];
    }
    // The encoder's worst-case bound of 1.25 bytes per frame plus 7200, with 16384 more room for
    // the flush: 44100 frames give 55125 + 7200 + 16384 = 78709 bytes.
    std::vector<unsigned char> out(size_t(1.25 * double(frames) + 7200 + 16384));
    int n = lame_encode_buffer_ieee_float(gf, left.data(), right.data(), int(frames), out.data(), int(out.size()));
    if (n < 0) {
        lame_close(gf);
        return false;
    }
    // The flush writes the frames still held by the encoder after the n bytes already written,
    // into the room left.
    const int tail = lame_encode_flush(gf, out.data() + n, int(out.size()) - n);
    if (tail < 0) {
        lame_close(gf);
        return false;
    }
    out.resize(size_t(n + tail));
    // The info frame (length, encoder delay and padding) replaces the first
    // frame that lame reserved for it.
    unsigned char tag[4096];
    const size_t tagSize = spec.infoTag ? lame_get_lametag_frame(gf, tag, sizeof(tag)) : 0;
    // The tag is copied only when lame produced one and it fits inside the encoded output.
    if (tagSize > 0 && tagSize <= out.size()) std::copy(tag, tag + tagSize, out.begin());
    lame_close(gf);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    // True only when every byte reached the file; a short write returns false.
    return f.write(reinterpret_cast<const char*>(out.data()), qint64(out.size())) == qint64(out.size());
}

}  // namespace velmora::test
