#pragma once
#include "app/Program.h"

namespace velmora {

// Fills in the program's real audio engine (VELMORA_AUDIO selects its backend),
// the save server client and the splash picture, as far as they are built.
void addStandardFactories(ProgramServices& services);

}  // namespace velmora
