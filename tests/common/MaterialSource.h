#pragma once
// A stretcher's source reading a material of bench/stretch: its frames from
// `next` on, silence before its start and past its end.
#include "audio/rt/ScalerInterface.h"
#include "bench/stretch/StretchMaterial.h"

namespace velmora::test {

struct MaterialSource final : rt::FrameSource {
    const Material* m = nullptr;
    long next = 0;
    void pull(float* dst, int frames) override {
        for (int i = 0; i < frames; ++i, ++next)
            for (int c = 0; c < 2; ++c) dst[2 * i + c] = next >= 0 && next < m->frames() ? m->stereo[size_t(2 * next + c)] : 0.0f;
    }
};

}  // namespace velmora::test
