#pragma once
#include <memory>
#include <vector>

namespace velmora {

class RealFft;

// Turns a player's most recent samples into spectrum bar levels (0..1, on a
// logarithmic frequency axis and a decibel scale) with peak marks that hold
// the highest level and then fall slowly. No widgets: the view draws from it.
class SpectrumAnalyser {
public:
    static constexpr int kFftSize = 2048;
    static constexpr double kFloorDb = -70.0;     // level 0
    static constexpr double kPeakFallPerSecond = 0.6;  // of the full height

    SpectrumAnalyser();
    ~SpectrumAnalyser();
    SpectrumAnalyser(const SpectrumAnalyser&) = delete;
    SpectrumAnalyser& operator=(const SpectrumAnalyser&) = delete;

    // Analyses kFftSize mono samples (oldest first) into `bars` bars; the
    // peaks fall by the time `elapsedSeconds` since the previous call.
    void analyse(const float* samples, int sampleRate, int bars, double elapsedSeconds);
    // Drops all bars and peaks (the player stopped or the view was switched off).
    void clear();

    const std::vector<float>& levels() const { return m_levels; }
    const std::vector<float>& peaks() const { return m_peaks; }

private:
    std::unique_ptr<RealFft> m_fft;
    std::vector<float> m_window;
    std::vector<float> m_levels, m_peaks;
};

// The stretch of `samples` an oscilloscope shows: `wanted` samples starting at
// the first upward zero crossing in the older part, so a steady tone stands
// still on screen. Answers fewer when fewer were given.
std::vector<float> scopeTrace(const float* samples, int count, int wanted);

}  // namespace velmora
