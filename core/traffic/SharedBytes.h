#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zentrol {

// Body bytes that copies share: copying a flow, storing it and reading it
// back never duplicates its bodies; a copy gets bytes of its own only when it
// is changed while another copy still holds them.
class SharedBytes {
public:
    // A stretch of the bytes that stays readable and unchanged for as long as
    // it is held, whatever happens to the value meanwhile: a write can send
    // recorded bytes without a copy of its own.
    class Slice {
    public:
        Slice() = default;
        std::string_view view() const { return view_; }
        size_t size() const { return view_.size(); }
        bool empty() const { return view_.empty(); }
        friend bool operator==(const Slice& a, const Slice& b) { return a.view_ == b.view_; }

    private:
        friend class SharedBytes;
        Slice(std::shared_ptr<const std::string> storage, std::string_view view)
            : storage_(std::move(storage)), view_(view)
        {
        }
        std::shared_ptr<const std::string> storage_;
        std::string_view view_;
    };

    SharedBytes() = default;
    explicit SharedBytes(std::string bytes)
        : data_(bytes.empty() ? nullptr : std::make_shared<Holder>(std::make_shared<std::string>(std::move(bytes))))
    {
    }
    explicit SharedBytes(std::string_view bytes) : SharedBytes(std::string(bytes)) {}

    std::string_view view() const { return data_ ? std::string_view(*data_->bytes) : std::string_view(); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    size_t size() const { return data_ ? data_->bytes->size() : 0; }
    bool empty() const { return size() == 0; }

    void append(std::string_view bytes)
    {
        if (bytes.empty()) return;
        if (!data_) data_ = std::make_shared<Holder>(std::make_shared<std::string>());
        else if (data_.use_count() > 1) data_ = std::make_shared<Holder>(std::make_shared<std::string>(*data_->bytes));
        std::shared_ptr<std::string>& storage = data_->bytes;
        // Slices point into the storage: when it has to move to grow, they
        // keep the old one and this value continues in a new one.
        if (storage.use_count() > 1 && storage->size() + bytes.size() > storage->capacity()) {
            auto grown = std::make_shared<std::string>();
            grown->reserve(std::max(storage->size() + bytes.size(), 2 * storage->capacity()));
            grown->append(*storage);
            storage = std::move(grown);
        }
        storage->append(bytes);
    }

    // Room for `bytes` in storage of its own, for an empty value that is
    // about to grow: a body of known length grows without moving.
    void reserveFresh(size_t bytes)
    {
        if (!empty() || bytes == 0) return;
        data_ = std::make_shared<Holder>(std::make_shared<std::string>());
        data_->bytes->reserve(bytes);
    }

    // The last `count` bytes (all of them when there are fewer).
    Slice tail(size_t count) const
    {
        if (!data_) return {};
        const std::string_view all = *data_->bytes;
        count = std::min(count, all.size());
        return Slice(data_->bytes, all.substr(all.size() - count));
    }

    bool sharesStorageWith(const SharedBytes& other) const { return data_ && data_ == other.data_; }

    // Asks the cache for what letting go of the value will touch, one hop
    // at a time, each after the one before has had time to arrive: 0 the
    // holder, 1 the storage, 2 the bytes' own piece. Only a hint.
    void prefetchRelease(int hop) const
    {
        if (!data_) return;
        switch (hop) {
        case 0: prefetchPiece(data_.get()); break;
        case 1: prefetchPiece(data_->bytes.get()); break;
        default:
            if (data_->bytes) prefetchPiece(data_->bytes->data());
            break;
        }
    }

    // The allocator's word before a heap piece and the piece's first line,
    // which freeing it reads and writes.
    static void prefetchPiece(const void* piece)
    {
        if (!piece) return;
        const auto at = reinterpret_cast<uintptr_t>(piece);
        __builtin_prefetch(reinterpret_cast<const void*>(at - 16), 1, 3);
        __builtin_prefetch(piece, 1, 3);
    }

    friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return a.view() == b.view(); }
    friend bool operator==(const SharedBytes& a, std::string_view b) { return a.view() == b; }

private:
    // Copies of a value share its holder; slices share only the storage, so
    // a value that only slices share with still grows in place.
    struct Holder {
        explicit Holder(std::shared_ptr<std::string> bytes) : bytes(std::move(bytes)) {}
        // Never written while another SharedBytes points at the holder, and
        // never moved to grow while a slice holds it.
        std::shared_ptr<std::string> bytes;
    };
    std::shared_ptr<Holder> data_;
};

}  // namespace zentrol
