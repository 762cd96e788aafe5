/*
 * Holds one unlocked flag, false at start and again after ResetModuleState.
 */
#include "core/ModuleState.h"

namespace velmora {

namespace {
bool gProgramEnding = false;
}

bool ProgramEnding() { return gProgramEnding; }
void SetProgramEnding(bool ending) { gProgramEnding = ending; }

void ResetModuleState() { gProgramEnding = false; }

}  // namespace velmora
