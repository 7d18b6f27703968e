#include "core/process/HelperProtocol.h"

#include <bit>
#include <type_traits>

#include "core/common/Overloaded.h"

namespace zentrol {

namespace {

class Writer {
public:
    Writer(HelperOperation operation, uint32_t id)
    {
        bytes.push_back(static_cast<uint8_t>(operation));
        put(id);
    }
    template <class T>
    void put(T value)
    {
        const auto bits = static_cast<std::make_unsigned_t<T>>(value);
        for (size_t i = 0; i < sizeof(T); ++i) bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    void putDouble(double value) { put(std::bit_cast<uint64_t>(value)); }

    std::vector<uint8_t> bytes;
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    template <class T>
    std::optional<T> get()
    {
        if (bytes_.size() - at_ < sizeof(T)) return std::nullopt;
        std::make_unsigned_t<T> bits = 0;
        for (size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<std::make_unsigned_t<T>>(static_cast<std::make_unsigned_t<T>>(bytes_[at_ + i]) << (8 * i));
        at_ += sizeof(T);
        return static_cast<T>(bits);
    }
    std::optional<double> getDouble()
    {
        const auto bits = get<uint64_t>();
        if (!bits) return std::nullopt;
        return std::bit_cast<double>(*bits);
    }
    std::span<const uint8_t> rest()
    {
        const auto r = bytes_.subspan(at_);
        at_ = bytes_.size();
        return r;
    }
    size_t remaining() const { return bytes_.size() - at_; }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

struct Header {
    HelperOperation operation;
    uint32_t id;
};

std::optional<Header> header(Reader& in)
{
    const auto operation = in.get<uint8_t>();
    const auto id = in.get<uint32_t>();
    if (!operation || !id || *operation < 1 || *operation > 4) return std::nullopt;
    return Header{static_cast<HelperOperation>(*operation), *id};
}

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace

bool operator==(const HelperRequest::SetFan& a, const HelperRequest::SetFan& b)
{
    return a.index == b.index && sameBits(a.rpm, b.rpm) && sameBits(a.leaseSeconds, b.leaseSeconds);
}

bool operator==(const HelperReply::SetFan& a, const HelperReply::SetFan& b)
{
    return a.status == b.status && sameBits(a.appliedRPM, b.appliedRPM);
}

std::vector<uint8_t> HelperProtocol::frame(std::span<const uint8_t> message)
{
    std::vector<uint8_t> out;
    out.reserve(lengthSize + message.size());
    const auto n = static_cast<uint32_t>(message.size());
    for (size_t i = 0; i < lengthSize; ++i) out.push_back(static_cast<uint8_t>(n >> (8 * i)));
    out.insert(out.end(), message.begin(), message.end());
    return out;
}

HelperOperation HelperRequest::operation() const { return static_cast<HelperOperation>(body.index() + 1); }

std::vector<uint8_t> HelperRequest::encode() const
{
    Writer out(operation(), id);
    std::visit(Overloaded{
                   [](const Version&) {},
                   [&](const TaskInfo& t) {
                       out.put(static_cast<uint32_t>(t.pids.size()));
                       for (int32_t pid : t.pids) out.put(pid);
                   },
                   [&](const SetFan& s) {
                       out.put(s.index);
                       out.putDouble(s.rpm);
                       out.putDouble(s.leaseSeconds);
                   },
                   [&](const RestoreAutomatic& r) { out.put(r.index); },
               },
               body);
    return std::move(out.bytes);
}

std::optional<HelperRequest> HelperRequest::decode(std::span<const uint8_t> message)
{
    Reader in(message);
    const auto head = header(in);
    if (!head) return std::nullopt;
    HelperRequest request;
    request.id = head->id;
    switch (head->operation) {
    case HelperOperation::version: request.body = Version{}; break;
    case HelperOperation::taskInfo: {
        const auto count = in.get<uint32_t>();
        if (!count || in.remaining() != static_cast<size_t>(*count) * 4) return std::nullopt;
        TaskInfo t;
        t.pids.reserve(*count);
        for (uint32_t i = 0; i < *count; ++i) t.pids.push_back(*in.get<int32_t>());
        request.body = std::move(t);
        break;
    }
    case HelperOperation::setFan: {
        const auto index = in.get<int64_t>();
        const auto rpm = in.getDouble();
        const auto lease = in.getDouble();
        if (!index || !rpm || !lease) return std::nullopt;
        request.body = SetFan{*index, *rpm, *lease};
        break;
    }
    case HelperOperation::restoreAutomatic: {
        const auto index = in.get<int64_t>();
        if (!index) return std::nullopt;
        request.body = RestoreAutomatic{*index};
        break;
    }
    }
    if (!in.atEnd()) return std::nullopt;
    return request;
}

HelperOperation HelperReply::operation() const { return static_cast<HelperOperation>(body.index() + 1); }

std::vector<uint8_t> HelperReply::encode() const
{
    Writer out(operation(), id);
    std::visit(Overloaded{
                   [&](const Version& v) { out.put(v.version); },
                   [&](const TaskInfo& t) { out.bytes.insert(out.bytes.end(), t.data.begin(), t.data.end()); },
                   [&](const SetFan& s) {
                       out.put(s.status);
                       out.putDouble(s.appliedRPM);
                   },
                   [&](const RestoreAutomatic& r) { out.put(r.status); },
               },
               body);
    return std::move(out.bytes);
}

std::optional<HelperReply> HelperReply::decode(std::span<const uint8_t> message)
{
    Reader in(message);
    const auto head = header(in);
    if (!head) return std::nullopt;
    std::optional<Body> body;
    switch (head->operation) {
    case HelperOperation::version:
        if (const auto v = in.get<int64_t>()) body = Version{*v};
        break;
    case HelperOperation::taskInfo: {
        const auto data = in.rest();
        body = TaskInfo{{data.begin(), data.end()}};
        break;
    }
    case HelperOperation::setFan: {
        const auto status = in.get<int64_t>();
        const auto applied = in.getDouble();
        if (status && applied) body = SetFan{*status, *applied};
        break;
    }
    case HelperOperation::restoreAutomatic:
        if (const auto status = in.get<int64_t>()) body = RestoreAutomatic{*status};
        break;
    }
    if (!body || !in.atEnd()) return std::nullopt;
    return HelperReply{head->id, std::move(*body)};
}

void HelperFrameReader::append(std::span<const uint8_t> bytes)
{
    if (broken_) return;
    // Drop what was handed out before growing the buffer.
    if (start_ > 0 && start_ == buffer_.size()) {
        buffer_.clear();
        start_ = 0;
    } else if (start_ > 4096 && start_ * 2 > buffer_.size()) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
}

std::optional<std::vector<uint8_t>> HelperFrameReader::next()
{
    if (broken_ || buffer_.size() - start_ < HelperProtocol::lengthSize) return std::nullopt;
    uint32_t length = 0;
    for (size_t i = 0; i < HelperProtocol::lengthSize; ++i) length |= static_cast<uint32_t>(buffer_[start_ + i]) << (8 * i);
    if (length < HelperProtocol::headerSize || length > HelperProtocol::maxMessageSize) {
        broken_ = true;
        buffer_.clear();
        start_ = 0;
        return std::nullopt;
    }
    if (buffer_.size() - start_ - HelperProtocol::lengthSize < length) return std::nullopt;
    const auto from = buffer_.begin() + static_cast<std::ptrdiff_t>(start_ + HelperProtocol::lengthSize);
    std::vector<uint8_t> message(from, from + length);
    start_ += HelperProtocol::lengthSize + length;
    return message;
}

}  // namespace zentrol
