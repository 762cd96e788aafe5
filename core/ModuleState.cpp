#include "core/ModuleState.h"

namespace velmora {

std::array<bool, 2> gDefBPMActive{};
std::array<QString, 2> gLoadedEntryIndex;

void ResetModuleState() {
    gDefBPMActive.fill(false);
    gLoadedEntryIndex.fill(QString());
}

}  // namespace velmora
