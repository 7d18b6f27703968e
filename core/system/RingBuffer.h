#pragma once

#include <cassert>
#include <cstdint>
#include <optional>
#include <vector>

namespace zentrol {

// A fixed-capacity history: once full, each append overwrites the oldest.
template <class T>
class RingBuffer {
public:
    explicit RingBuffer(int64_t capacity) : capacity_(capacity < 1 ? 1 : capacity)
    {
        assert(capacity >= 1);
        storage_.reserve(static_cast<size_t>(capacity_));
    }

    void append(T element)
    {
        if (static_cast<int64_t>(storage_.size()) < capacity_) {
            storage_.push_back(std::move(element));
            return;
        }
        storage_[static_cast<size_t>(head_)] = std::move(element);
        head_ = (head_ + 1) % capacity_;
    }

    // Oldest first.
    std::vector<T> elements() const
    {
        if (static_cast<int64_t>(storage_.size()) < capacity_) return storage_;
        std::vector<T> out;
        out.reserve(storage_.size());
        out.insert(out.end(), storage_.begin() + head_, storage_.end());
        out.insert(out.end(), storage_.begin(), storage_.begin() + head_);
        return out;
    }

    std::optional<T> latest() const
    {
        if (storage_.empty()) return std::nullopt;
        if (static_cast<int64_t>(storage_.size()) < capacity_) return storage_.back();
        return storage_[static_cast<size_t>((head_ + capacity_ - 1) % capacity_)];
    }

    int64_t capacity() const { return capacity_; }
    int64_t count() const { return static_cast<int64_t>(storage_.size()); }
    bool isEmpty() const { return storage_.empty(); }
    int64_t head() const { return head_; }

    // Equal when the capacities and the chronological elements match.
    friend bool operator==(const RingBuffer& a, const RingBuffer& b)
    {
        return a.capacity_ == b.capacity_ && a.elements() == b.elements();
    }

private:
    int64_t capacity_;
    std::vector<T> storage_;
    int64_t head_ = 0;
};

}  // namespace zentrol
