#pragma once
// Counts what the mixer's real-time work does that it must not: every
// allocation, free and mutex lock made on a thread while a
// velmora::rt::RealTimeScope is open there. Under AddressSanitizer the
// allocator is watched through the sanitizer's hooks; in a plain build this
// program's own malloc family forwards to the C library's. Mutex locks are
// caught by this program's pthread_mutex_lock, which forwards to the next one.

namespace velmora::test {

struct RealTimeCounts {
    long allocations = 0;
    long frees = 0;
    long locks = 0;
};

// What was counted since the last reset.
RealTimeCounts realTimeCounts();
void resetRealTimeCounts();

}  // namespace velmora::test
