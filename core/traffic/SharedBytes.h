#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace zentrol {

// Body bytes that copies share: copying a flow, storing it and reading it
// back never duplicates its bodies; a copy gets bytes of its own only when it
// is changed while another copy still holds them.
class SharedBytes {
public:
    SharedBytes() = default;
    explicit SharedBytes(std::string bytes)
        : data_(bytes.empty() ? nullptr : std::make_shared<std::string>(std::move(bytes)))
    {
    }
    explicit SharedBytes(std::string_view bytes) : SharedBytes(std::string(bytes)) {}

    std::string_view view() const { return data_ ? std::string_view(*data_) : std::string_view(); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }
    size_t size() const { return data_ ? data_->size() : 0; }
    bool empty() const { return size() == 0; }

    void append(std::string_view bytes)
    {
        if (bytes.empty()) return;
        if (!data_) data_ = std::make_shared<std::string>();
        else if (data_.use_count() > 1) data_ = std::make_shared<std::string>(*data_);
        data_->append(bytes);
    }

    // Room for `bytes` in storage of its own, for an empty value that is
    // about to grow: a body of known length grows without moving.
    void reserveFresh(size_t bytes)
    {
        if (!empty() || bytes == 0) return;
        data_ = std::make_shared<std::string>();
        data_->reserve(bytes);
    }

    bool sharesStorageWith(const SharedBytes& other) const { return data_ && data_ == other.data_; }

    friend bool operator==(const SharedBytes& a, const SharedBytes& b) { return a.view() == b.view(); }
    friend bool operator==(const SharedBytes& a, std::string_view b) { return a.view() == b; }

private:
    // Never written while another SharedBytes points at it.
    std::shared_ptr<std::string> data_;
};

}  // namespace zentrol
