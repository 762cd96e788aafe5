#include "audio/engine/Mp3Decoder.h"

#include <mpg123.h>

namespace velmora {

bool mp3LibraryReady() {
    static const bool ok = mpg123_init() == MPG123_OK;
    return ok;
}

mpg123_handle* newMp3Decoder() {
    if (!mp3LibraryReady()) return nullptr;
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) return nullptr;
    mpg123_param(mh, MPG123_FLAGS, MPG123_GAPLESS | MPG123_FORCE_STEREO | MPG123_FORCE_FLOAT | MPG123_QUIET, 0);
    // Every rate the library knows, but only as stereo float: no conversion
    // happens in the decoder, the engine resamples.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i) mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_FLOAT_32);
    return mh;
}

void deleteMp3Decoder(mpg123_handle* decoder) {
    if (!decoder) return;
    mpg123_close(decoder);
    mpg123_delete(decoder);
}

}  // namespace velmora
