#pragma once
#include <mutex>

namespace velmora {

// FFTW's planner is not thread-safe: every plan made or destroyed in the
// program (BPM analysis on worker threads, the spectrum view on the UI thread)
// must hold this one mutex. Executing a finished plan needs no lock.
std::mutex& fftwPlannerMutex();

}  // namespace velmora
