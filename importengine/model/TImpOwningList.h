#pragma once

#include <memory>
#include <vector>

namespace zelmo::importengine
{

// An owning list: removing an item or destroying the list destroys it.
// Iteration yields plain pointers, which stay valid as long as the item is in
// the list.
template <typename T> class TImpOwningList
{
public:
    TImpOwningList() = default;
    TImpOwningList(const TImpOwningList &) = delete;
    TImpOwningList &operator=(const TImpOwningList &) = delete;

    int Add(std::unique_ptr<T> item)
    {
        m_items.push_back(std::move(item));
        return static_cast<int>(m_items.size()) - 1;
    }
    T *GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    // Replaces (and destroys) the item at `index`.
    void SetItem(int index, std::unique_ptr<T> item)
    {
        m_items.at(static_cast<size_t>(index)) = std::move(item);
    }
    int Count() const { return static_cast<int>(m_items.size()); }
    bool isEmpty() const { return m_items.empty(); }
    void Delete(int index) { m_items.erase(m_items.begin() + index); }
    void Clear() { m_items.clear(); }
    T *last() const { return m_items.empty() ? nullptr : m_items.back().get(); }

    class const_iterator
    {
    public:
        using inner = typename std::vector<std::unique_ptr<T>>::const_iterator;
        explicit const_iterator(inner it) : m_it(it) {}
        T *operator*() const { return m_it->get(); }
        const_iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        bool operator!=(const const_iterator &o) const { return m_it != o.m_it; }
        bool operator==(const const_iterator &o) const { return m_it == o.m_it; }

    private:
        inner m_it;
    };
    const_iterator begin() const { return const_iterator(m_items.begin()); }
    const_iterator end() const { return const_iterator(m_items.end()); }

private:
    std::vector<std::unique_ptr<T>> m_items;
};

} // namespace zelmo::importengine
