#pragma once
// Measures of interleaved stereo signals: what a test heard, rendered or recorded.

namespace velmora::test {

// Frequency of a stereo signal's left channel, from its rising zero crossings.
double measureFrequency(const float* interleavedStereo, long frames, int sampleRate);
// The tone's frequency from the median length of its cycles: a recording of a
// sound-server output can hold short gaps, which stretch the span of
// measureFrequency but leave most single cycles whole.
double medianCycleFrequency(const float* interleavedStereo, long frames, int sampleRate);
double rms(const float* interleavedStereo, long frames);
float peak(const float* interleavedStereo, long frames);

}  // namespace velmora::test
