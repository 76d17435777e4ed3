// A recycling pool of records that doubles when it runs out. Records are
// created value-initialised (zero-filled), recycled without clearing, and
// deleted only with the pool. Not thread-safe: one thread at a time.
#pragma once

#include <algorithm>
#include <list>
#include <memory>
#include <vector>

template <typename T>
class ObjectPool {
public:
    ObjectPool() = default;
    // Empties both lists; the owning array deletes every record.
    ~ObjectPool() = default;
    ObjectPool(const ObjectPool&) = delete;
    ObjectPool& operator=(const ObjectPool&) = delete;

    // Grows the pool to `count` records; the new ones join the free list.
    void Reserve(size_t count)
    {
        while (m_records.size() < count) {
            m_records.push_back(std::make_unique<T>());
            m_free.push_back(m_records.back().get());
        }
    }

    // A free record, moved to the in-use list. An exhausted pool first doubles
    // (an empty pool grows to one record, so Acquire never fails).
    T* Acquire()
    {
        if (m_free.empty()) Reserve(std::max<size_t>(1, m_records.size() * 2));
        T* record = m_free.front();
        m_free.pop_front();
        m_inUse.push_back(record);
        return record;
    }

    // Returns an in-use record to the end of the free list; a record that is
    // not in use is left alone.
    void Release(T* record)
    {
        auto found = std::find(m_inUse.begin(), m_inUse.end(), record);
        if (found == m_inUse.end()) return;
        m_inUse.erase(found);
        m_free.push_back(record);
    }

    size_t Owned() const { return m_records.size(); }
    size_t InUse() const { return m_inUse.size(); }
    size_t Free() const { return m_free.size(); }

private:
    std::list<T*> m_inUse;
    std::list<T*> m_free;
    std::vector<std::unique_ptr<T>> m_records;
};
