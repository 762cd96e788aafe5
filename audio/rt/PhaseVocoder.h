#pragma once
#include <fftw3.h>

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

private:
    static constexpr int kBins = kWindow / 2 + 1;
    void analyse(const float* start, int channel, RealFft& fft) const;
    void synthesise();
    void setShape(int i, const float* power);
    bool shareRatio(int i, int k, float& re, float& im) const;
    void removeShare(int j, int k, const fftwf_complex* earlier, float* now, float* before) const;
    void correctLeakage(const fftwf_complex* x, fftwf_complex* y) const;
    static constexpr int kReach = 8;            // bins either side of a partial its window's spread is followed
    static constexpr int kLowestModelled = 4;   // the lowest bin whose partial's spread is followed (below,
                                                // its mirror image about 0 Hz overlaps it)
    static constexpr float kShapeTolerance = 0.25f;  // how far a peak's neighbours may stray from the window's shape

    std::unique_ptr<RealFft> m_left, m_right, m_earlier;
    std::unique_ptr<InverseRealFft> m_backLeft, m_backRight;
    float m_window[kWindow];
    float m_lastPhase[kBins];       // each bin's output phase in the last frame
    float m_turn[kBins];            // how far this frame turns each bin
    int m_peaks[kBins];
    int m_peakCount = 0;
    int m_owner[kBins];             // the peak each bin turns with (-1: none)
    float m_frequency[kBins];       // each peak's partial's frequency, in bins
    float m_rotation[kBins][2];     // each peak's turn as cosine and sine
    float m_sinOffset[kBins];       // sin(pi d), d its partial's distance from its bin
    float m_atPeak[kBins];          // the window's shape at d
    bool m_modelled[kBins];         // its spread is followed
    float m_delay[2 * kReach + 1][2];  // the phase the window's delay puts between bins that many apart
    float m_advance[kBins];         // scratch: each peak's phase a hop before
    fftwf_complex m_average[kBins]; // the channels' average spectrum
    alignas(32) float m_sum[2][kWindow] = {};  // overlap-add of the frames, from the next output frame on
};

}  // namespace velmora::rt
