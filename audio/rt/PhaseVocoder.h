#pragma once
#include <memory>

namespace velmora {
class RealFft;
class InverseRealFft;
}  // namespace velmora

namespace velmora::rt {

// Stretches sound without seams: each output hop is the spectrum of the
// input where the tempo puts it, every partial's phase carried on from the
// last hop by the frequency it has there, so partials that never repeat
// together (a chord, a piano's stretched harmonics, a wavering voice) all run
// on unbroken. Bins around each spectral peak turn with the peak (phase
// locking), so a partial keeps its shape instead of smearing; both channels
// turn alike, so the stereo image stays where it was.
//
// It starts from a sound playing at its own pace (begin) and goes on from it
// seamlessly: the frames it overlaps with are that sound itself.
// Where an analysis frame is placed is up to the caller, hop by hop, so the
// caller keeps it off onsets (a frame holding an attack would smear it).
// Made on the UI thread (it plans its transforms there); begin and next never
// allocate, lock or wait.
class PhaseVocoder {
public:
    static constexpr int kWindow = 2048;
    static constexpr int kHop = kWindow / 4;  // output frames per analysis frame

    PhaseVocoder();
    ~PhaseVocoder();
    PhaseVocoder(const PhaseVocoder&) = delete;
    PhaseVocoder& operator=(const PhaseVocoder&) = delete;

    // Goes on from the input at its own pace: the next output frame is the one
    // `from` points at (interleaved stereo). Frames from `from` - kHop to
    // `from` + kWindow must be readable.
    void begin(const float* from);
    // Analyses the frame centred on `centre` (kWindow / 2 + kHop frames before
    // it and kWindow / 2 after must be readable) and writes the next kHop
    // finished output frames to `out`.
    void next(const float* centre, float* out);
    // As next, but the frame keeps the input's own phases (no bin turned):
    // frames laid so, each where the caller's output runs in step with the
    // input, add up to the input itself, so the vocoder's output becomes the
    // input played at its own pace there (a seamless handover to it).
    void nextInPhase(const float* centre, float* out);

private:
    static constexpr int kBins = kWindow / 2 + 1;
    void analyse(const float* start, int channel, RealFft& fft) const;
    void synthesise();
    void handOut(float* out);

    std::unique_ptr<RealFft> m_left, m_right, m_earlier;
    std::unique_ptr<InverseRealFft> m_backLeft, m_backRight;
    float m_window[kWindow];
    float m_lastPhase[kBins];       // each bin's output phase in the last frame
    float m_turn[kBins];            // how far this frame turns each bin
    int m_peaks[kBins];
    alignas(32) float m_sum[2][kWindow] = {};  // overlap-add of the frames, from the next output frame on
};

}  // namespace velmora::rt
