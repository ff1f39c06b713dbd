#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace search {

// A double-ended buffer of small trivially copyable items in one array whose
// capacity is a power of two. Items are added and taken at either end; the
// array doubles when full and never shrinks, so a waiting order costs no
// allocation per item once it has grown to its working size.
template <class T>
class WaitingOrderRing {
public:
    // Items of the first array, taken at the first push.
    static constexpr std::size_t kInitialCapacity = 16;

    WaitingOrderRing() = default;
    WaitingOrderRing(WaitingOrderRing&& other) noexcept
        : items_(std::move(other.items_)),
          capacity_(std::exchange(other.capacity_, 0)),
          head_(std::exchange(other.head_, 0)),
          count_(std::exchange(other.count_, 0)) {}
    WaitingOrderRing(const WaitingOrderRing&) = delete;
    WaitingOrderRing& operator=(const WaitingOrderRing&) = delete;
    WaitingOrderRing& operator=(WaitingOrderRing&&) = delete;

    void pushBack(const T& item) {
        if (count_ == capacity_) grow();
        items_[(head_ + count_) & (capacity_ - 1)] = item;
        ++count_;
    }

    void pushFront(const T& item) {
        if (count_ == capacity_) grow();
        head_ = (head_ + capacity_ - 1) & (capacity_ - 1);
        items_[head_] = item;
        ++count_;
    }

    // The buffer must not be empty.
    T popFront() {
        T item = items_[head_];
        head_ = (head_ + 1) & (capacity_ - 1);
        --count_;
        return item;
    }

    // The buffer must not be empty.
    T popBack() {
        --count_;
        return items_[(head_ + count_) & (capacity_ - 1)];
    }

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    std::size_t capacity() const { return capacity_; }

private:
    void grow() {
        std::size_t capacity = capacity_ == 0 ? kInitialCapacity : 2 * capacity_;
        std::unique_ptr<T[]> items(new T[capacity]);
        for (std::size_t index = 0; index < count_; ++index)
            items[index] = items_[(head_ + index) & (capacity_ - 1)];
        items_ = std::move(items);
        capacity_ = capacity;
        head_ = 0;
    }

    std::unique_ptr<T[]> items_;
    std::size_t capacity_ = 0;
    std::size_t head_ = 0;
    std::size_t count_ = 0;
};

}  // namespace search
