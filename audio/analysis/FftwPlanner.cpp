/*
 * Holds the one planner mutex all FFTW planning and destruction shares.
 */
#include "FftwPlanner.h"

namespace velmora {

std::mutex& fftwPlannerMutex() {
    static std::mutex m;
    return m;
}

}  // namespace velmora
