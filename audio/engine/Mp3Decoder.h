#pragma once

struct mpg123_handle_struct;

namespace velmora {

// The MP3 library, set up once for the whole process; false when it cannot start.
bool mp3LibraryReady();

// A decoder set up the one way the engine decodes: gapless, always stereo,
// 32-bit float samples at the file's own rate, no messages on the terminal.
// Null when the library cannot start or the decoder cannot be made.
mpg123_handle_struct* newMp3Decoder();

// Closes the decoder's file, if any, and frees it (null is fine).
void deleteMp3Decoder(mpg123_handle_struct* decoder);

}  // namespace velmora
