#pragma once
#include <fftw3.h>

namespace velmora {

// A real-to-complex FFT of one size with its own aligned buffers: fill in(),
// run(), read out(). Planning and freeing take the program's FFTW planner lock
// (make and destroy it off the audio thread); run() never allocates, locks or
// waits. Without a plan (FFTW out of memory) ok() is false and run() does nothing.
class RealFft {
public:
    explicit RealFft(int size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    bool ok() const { return m_plan != nullptr; }
    float* in() { return m_in; }
    const fftwf_complex* out() const { return m_out; }
    void run() {
        if (m_plan) fftwf_execute(m_plan);
    }

private:
    float* m_in = nullptr;
    fftwf_complex* m_out = nullptr;
    fftwf_plan m_plan = nullptr;
};

// The inverse: a half spectrum (size / 2 + 1 bins) back to `size` real
// samples, unscaled (a round trip multiplies by `size`). Same rules as RealFft.
class InverseRealFft {
public:
    explicit InverseRealFft(int size);
    ~InverseRealFft();
    InverseRealFft(const InverseRealFft&) = delete;
    InverseRealFft& operator=(const InverseRealFft&) = delete;

    bool ok() const { return m_plan != nullptr; }
    fftwf_complex* in() { return m_in; }
    const float* out() const { return m_out; }
    void run() {
        if (m_plan) fftwf_execute(m_plan);
    }

private:
    fftwf_complex* m_in = nullptr;
    float* m_out = nullptr;
    fftwf_plan m_plan = nullptr;
};

}  // namespace velmora
