#pragma once
#include <array>
#include <atomic>
#include <cstddef>

namespace velmora::rt {

// A lock-free ring for one producer thread and one consumer thread. Its storage
// is a fixed array, so neither side ever allocates; a full ring refuses a push.
template <class T, size_t Capacity>
class SpscRing {
    static_assert((Capacity & (Capacity - 1)) == 0, "capacity must be a power of two");

public:
    bool push(const T& item) {
        const size_t head = m_head.load(std::memory_order_relaxed);
        if (head - m_tail.load(std::memory_order_acquire) >= Capacity) return false;
        m_items[head & (Capacity - 1)] = item;
        m_head.store(head + 1, std::memory_order_release);
        return true;
    }

    // Consumer side: nothing to pop now.
    bool empty() const { return m_tail.load(std::memory_order_relaxed) == m_head.load(std::memory_order_acquire); }

    bool pop(T& item) {
        const size_t tail = m_tail.load(std::memory_order_relaxed);
        if (tail == m_head.load(std::memory_order_acquire)) return false;
        item = m_items[tail & (Capacity - 1)];
        m_tail.store(tail + 1, std::memory_order_release);
        return true;
    }

private:
    std::array<T, Capacity> m_items{};
    alignas(64) std::atomic<size_t> m_head{0};
    alignas(64) std::atomic<size_t> m_tail{0};
};

}  // namespace velmora::rt
