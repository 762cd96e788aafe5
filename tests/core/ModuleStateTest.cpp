/*
 * Checks that resetting module state clears a program-ending flag set earlier.
 */
#include <gtest/gtest.h>

#include "core/ModuleState.h"

using namespace velmora;

TEST(ModuleState, ResetRestoresTheStartState) {
    ResetModuleState();
    SetProgramEnding(true);
    ResetModuleState();
    EXPECT_FALSE(ProgramEnding());
}
