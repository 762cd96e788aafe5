/*
 * Three shared atomic counters are bumped by the interposed lock, trylock and allocator entry
 * points, but only on a thread whose RealTimeScope is open. realTimeCounts reads them and
 * resetRealTimeCounts zeroes them, so a test resets, runs its real-time work, then reads.
 */
#include "RealTimeCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cstddef>

#include "audio/rt/RtMixer.h"

namespace {

std::atomic<long> g_allocations{0};
std::atomic<long> g_frees{0};
std::atomic<long> g_locks{0};

// Relaxed ordering is enough: only the totals matter, not their order against other memory.
void countIfRealTime(std::atomic<long>& counter) {
    if (velmora::rt::RealTimeScope::active()) counter.fetch_add(1, std::memory_order_relaxed);
}

using MutexFn = int (*)(pthread_mutex_t*);

// Resolved at start-up, before any thread runs; a call before that (from
// another library's start-up) resolves it then.
MutexFn nextMutex(const char* name, MutexFn& cache) {
    // RTLD_NEXT finds the next definition in lookup order rather than this file's wrapper, so the
    // forwarded call does not recurse. The result is cached after the first lookup.
    if (!cache) cache = reinterpret_cast<MutexFn>(dlsym(RTLD_NEXT, name));
    return cache;
}
MutexFn g_lock = nullptr;
MutexFn g_trylock = nullptr;
// Runs during static initialisation. Because of the short-circuit, trylock is looked up here only
// if the lock lookup succeeded; otherwise its first call resolves it.
[[maybe_unused]] const bool g_resolved = nextMutex("pthread_mutex_lock", g_lock) && nextMutex("pthread_mutex_trylock", g_trylock);

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* m) {
    countIfRealTime(g_locks);
    return nextMutex("pthread_mutex_lock", g_lock)(m);
}

extern "C" int pthread_mutex_trylock(pthread_mutex_t* m) {
    countIfRealTime(g_locks);
    return nextMutex("pthread_mutex_trylock", g_trylock)(m);
}

#if defined(__SANITIZE_ADDRESS__)

// The sanitizer runtime's hook registration (GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                         void (*free_hook)(const volatile void*));

namespace {
void onMalloc(const volatile void*, size_t) { countIfRealTime(g_allocations); }
void onFree(const volatile void*) { countIfRealTime(g_frees); }
[[maybe_unused]] const int g_hooks = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
}  // namespace

#else

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);

void* malloc(size_t n) {
    countIfRealTime(g_allocations);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t size) {
    countIfRealTime(g_allocations);
    return __libc_calloc(n, size);
}
void* realloc(void* p, size_t n) {
    countIfRealTime(g_allocations);
    // A realloc of a non-null block counts as one allocation and one free, because the block may
    // move; realloc(nullptr, n) counts only the allocation.
    if (p) countIfRealTime(g_frees);
    return __libc_realloc(p, n);
}
void* memalign(size_t alignment, size_t n) {
    countIfRealTime(g_allocations);
    return __libc_memalign(alignment, n);
}
// Routing through memalign makes each aligned request count exactly one allocation.
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = memalign(alignment, n);
    if (!p) return 12;  // ENOMEM
    *out = p;
    return 0;
}
void free(void* p) {
    // free(nullptr) is not counted.
    if (p) countIfRealTime(g_frees);
    __libc_free(p);
}
}

#endif

namespace velmora::test {

RealTimeCounts realTimeCounts() {
    // Three separate loads: if a scope is still open on another thread, the values may come from
    // different moments.
    return {g_allocations.load(), g_frees.load(), g_locks.load()};
}

void resetRealTimeCounts() {
    g_allocations.store(0);
    g_frees.store(0);
    g_locks.store(0);
}

}  // namespace velmora::test
