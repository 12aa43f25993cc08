#pragma once
#include "base/logger.h"

#include <new>

// Doubly linked list of pointers it does not own. Appends and removals walk
// from the head; the list only ever holds a few elements.
template <class T>
class list {
public:
    struct node {
        node* next;
        node* prev;
        T* value;
    };

    list() : m_head(nullptr), m_cursor(nullptr), m_tail(nullptr), m_count(0) {}
    ~list() { clear(); }
    list(const list&) = delete;
    list& operator=(const list&) = delete;

    // Appends e; false when no node can be allocated.
    bool push(T* e) {
        if (!m_head) {
            node* n = new (std::nothrow) node{nullptr, nullptr, e};
            if (!n) return false;
            m_head = m_tail = n;
            ++m_count;
            return true;
        }
        m_cursor = m_head;
        while (m_cursor->next) m_cursor = m_cursor->next;
        node* n = new (std::nothrow) node{nullptr, m_cursor, e};
        if (!n) {
            g_log.error("error in list:push()");
            return false;
        }
        m_cursor->next = n;
        m_cursor = m_tail = n;
        ++m_count;
        return true;
    }

    // Removes the last node; false when the list is empty.
    bool pop() {
        if (!m_head) return false;
        if (!m_head->next) {
            delete m_head;
            m_head = m_tail = m_cursor = nullptr;
            --m_count;
            return true;
        }
        m_cursor = m_head;
        while (m_cursor->next->next) m_cursor = m_cursor->next;
        delete m_cursor->next;
        m_cursor->next = nullptr;
        m_tail = m_cursor;
        --m_count;
        return true;
    }

    void clear() {
        while (pop()) {
        }
    }

    node* m_head;
    node* m_cursor;
    node* m_tail;
    int m_count;
};
