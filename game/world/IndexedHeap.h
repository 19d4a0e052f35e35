// The min-heap of the path searches, which keeps each element's place in the element itself.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

// A 1-based binary min-heap of pointers, ordered by Order::key(const T&) (an unsigned number).
// Each element holds its place through Order::place(T&): 1 and up while in the heap, 0 out of it.
// Ties keep the order the elements met in: an equal key does not move up, a parent stays above
// children of its key, and the left child wins against the right.
template <class T, class Order>
class IndexedHeap {
public:
    explicit IndexedHeap(size_t capacity) : capacity_(capacity)
    {
        nodes_.reserve(capacity + 1);
        nodes_.push_back(nullptr);
    }
    ~IndexedHeap() { release(); }
    IndexedHeap(const IndexedHeap&) = delete;
    IndexedHeap& operator=(const IndexedHeap&) = delete;

    size_t size() const { return nodes_.size() - 1; }
    size_t capacity() const { return capacity_; }
    bool empty() const { return size() == 0; }
    T* at(size_t i) const { return i >= 1 && i < nodes_.size() ? nodes_[i] : nullptr; }

    // False (nothing pushed) when the heap is full.
    bool push(T* node)
    {
        if (size() >= capacity_)
            return false;
        nodes_.push_back(node);
        Order::place(*node) = int32_t(size());
        siftUp(size());
        return true;
    }

    // The least element, out of the heap; null when empty.
    T* pop()
    {
        if (empty())
            return nullptr;
        T* top = nodes_[1];
        T* last = nodes_.back();
        nodes_.pop_back();
        if (!empty()) {
            put(1, last);
            siftDown(1);
        }
        Order::place(*top) = 0;
        return top;
    }

    // Moves the element at place i up while its key is below its parent's (after it fell).
    void siftUp(size_t i)
    {
        while (i > 1 && i <= size() && key(i) < key(i / 2)) {
            T* child = nodes_[i];
            put(i, nodes_[i / 2]);
            put(i / 2, child);
            i /= 2;
        }
    }

    // Moves the element at place i down while a child's key is below it (after it rose).
    void siftDown(size_t i)
    {
        while (i >= 1 && i <= size()) {
            size_t smallest = i;
            const size_t left = 2 * i, right = 2 * i + 1;
            if (left <= size() && key(left) < key(smallest))
                smallest = left;
            if (right <= size() && key(right) < key(smallest))
                smallest = right;
            if (smallest == i)
                return;
            T* parent = nodes_[i];
            put(i, nodes_[smallest]);
            put(smallest, parent);
            i = smallest;
        }
    }

    // Every element still in the heap leaves it (place 0).
    void release()
    {
        for (size_t i = 1; i < nodes_.size(); ++i)
            Order::place(*nodes_[i]) = 0;
        nodes_.resize(1);
    }

    // Empty again with a new capacity, keeping the storage it has.
    void restart(size_t capacity)
    {
        release();
        capacity_ = capacity;
    }

private:
    auto key(size_t i) const { return Order::key(*nodes_[i]); }
    void put(size_t i, T* node)
    {
        nodes_[i] = node;
        Order::place(*node) = int32_t(i);
    }

    std::vector<T*> nodes_;
    size_t capacity_;
};
