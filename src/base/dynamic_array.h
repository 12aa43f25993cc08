#pragma once
#include "base/logger.h"

#include <new>

// Growable array of pointers it does not own. Appending grows the storage to
// 2 x capacity + 2 slots; removal moves the last element into the gap, so the
// order of the remaining elements is not kept.
template <class T>
class dynamic_array {
public:
    dynamic_array() : m_items(nullptr), m_count(0), m_capacity(0) {}
    ~dynamic_array() { delete[] m_items; }
    dynamic_array(const dynamic_array&) = delete;
    dynamic_array& operator=(const dynamic_array&) = delete;

    // Appends e; false (and e not stored) when the storage cannot grow.
    bool push(T* e) {
        if (m_count >= m_capacity && !reserve(2 * m_capacity + 2)) return false;
        m_items[m_count++] = e;
        return true;
    }

    // Replaces the storage by one of n slots (n >= m_count), keeping the elements.
    bool reserve(int n) {
        T** items = new (std::nothrow) T*[n > 0 ? n : 1];
        if (!items) {
            g_log.error("Unable to allocate space for list of %d entries", n);
            return false;
        }
        for (int i = 0; i < m_count; ++i) items[i] = m_items[i];
        delete[] m_items;
        m_items = items;
        m_capacity = n;
        return true;
    }

    // Removes and returns the last element; null when empty.
    T* pop() {
        if (m_count == 0) return nullptr;
        return m_items[--m_count];
    }

    // Removes the first slot holding exactly e; false when e is not present.
    bool remove(T* e) {
        for (int i = 0; i < m_count; ++i) {
            if (m_items[i] == e) {
                m_items[i] = m_items[m_count - 1];
                --m_count;
                return true;
            }
        }
        return false;
    }

    T* operator[](int i) const { return m_items[i]; }

    T** m_items;
    int m_count;
    int m_capacity;
};
