/*
 * Builds and frees forward and inverse FFTW real transforms, holding the shared planner lock only
 * around planning and destruction.
 */
#include "audio/analysis/RealFft.h"

#include <mutex>

#include "audio/analysis/FftwPlanner.h"

namespace velmora {

RealFft::RealFft(int size) {
    m_in = fftwf_alloc_real(size_t(size));
    // A real transform of `size` points gives size / 2 + 1 complex bins; for size 1024 that is
    // 513.
    m_out = fftwf_alloc_complex(size_t(size / 2 + 1));
    std::lock_guard lock(fftwPlannerMutex());
    // If either allocation failed, no plan is made and ok() stays false.
    if (m_in && m_out) m_plan = fftwf_plan_dft_r2c_1d(size, m_in, m_out, FFTW_ESTIMATE);
}

RealFft::~RealFft() {
    if (m_plan) {
        std::lock_guard lock(fftwPlannerMutex());
        fftwf_destroy_plan(m_plan);
    }
    fftwf_free(m_in);
    fftwf_free(m_out);
}

InverseRealFft::InverseRealFft(int size) {
    m_in = fftwf_alloc_complex(size_t(size / 2 + 1));
    m_out = fftwf_alloc_real(size_t(size));
    std::lock_guard lock(fftwPlannerMutex());
    if (m_in && m_out) m_plan = fftwf_plan_dft_c2r_1d(size, m_in, m_out, FFTW_ESTIMATE);
}

InverseRealFft::~InverseRealFft() {
    if (m_plan) {
        std::lock_guard lock(fftwPlannerMutex());
        fftwf_destroy_plan(m_plan);
    }
    fftwf_free(m_in);
    fftwf_free(m_out);
}

}  // namespace velmora
