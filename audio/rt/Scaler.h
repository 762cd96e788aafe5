#pragma once
// Every way a player turns track frames into mix frames: the interface and
// the plain copy, the varispeed resampler and the time-stretcher.
#include "audio/rt/ResampleScaler.h"
#include "audio/rt/ScalerInterface.h"
#include "audio/rt/StretchScaler.h"
