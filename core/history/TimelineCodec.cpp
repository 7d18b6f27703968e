#include "core/history/TimelineCodec.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "core/common/UnicodeText.h"
#include "core/common/Utf8.h"

namespace zentrol {
namespace {

constexpr uint32_t absentFloatBits = 0x7FC00000;
constexpr size_t samplePayloadSize = 50;
constexpr size_t snapshotHeaderSize = 13;

template <class T>
void putLE(std::string& out, T v)
{
    for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void putFloat(std::string& out, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    putLE<uint32_t>(out, bits);
}

void putOptionalFloat(std::string& out, const std::optional<float>& v)
{
    if (v)
        putFloat(out, *v);
    else
        putLE<uint32_t>(out, absentFloatBits);
}

void putDate(std::string& out, Date date)
{
    const double seconds = date.timeIntervalSince1970();
    uint64_t bits;
    std::memcpy(&bits, &seconds, 8);
    putLE<uint64_t>(out, bits);
}

// Reads within one payload; a read past its end fails the whole record.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    bool u8(uint8_t& v) { return unsignedLE(v); }
    bool u32(uint32_t& v) { return unsignedLE(v); }
    bool u64(uint64_t& v) { return unsignedLE(v); }
    bool f32(float& v)
    {
        uint32_t bits;
        if (!u32(bits)) return false;
        std::memcpy(&v, &bits, 4);
        return true;
    }
    bool date(Date& v)
    {
        uint64_t bits;
        if (!u64(bits)) return false;
        double seconds;
        std::memcpy(&seconds, &bits, 8);
        if (!std::isfinite(seconds)) return false;
        v = Date::fromTimeIntervalSince1970(seconds);
        return true;
    }
    bool bytes(size_t n, std::string_view& v)
    {
        if (bytes_.size() - pos_ < n) return false;
        v = bytes_.substr(pos_, n);
        pos_ += n;
        return true;
    }

private:
    template <class T>
    bool unsignedLE(T& v)
    {
        if (bytes_.size() - pos_ < sizeof(T)) return false;
        v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v |= static_cast<T>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
        pos_ += sizeof(T);
        return true;
    }

    std::string_view bytes_;
    size_t pos_ = 0;
};

std::optional<float> optionalFromStored(float v)
{
    if (std::isnan(v)) return std::nullopt;
    return v;
}

std::optional<TimelineSample> decodeSample(std::string_view payload)
{
    Cursor c(payload);
    TimelineSample s;
    float gpu, watts;
    if (!c.date(s.date) || !c.f32(s.span) || !c.f32(s.cpu) || !c.f32(s.cpuPeak) || !c.f32(s.memory) ||
        !c.u8(s.pressure) || !c.u8(s.thermal) || !c.f32(gpu) || !c.f32(s.networkIn) || !c.f32(s.networkOut) ||
        !c.f32(s.diskRead) || !c.f32(s.diskWrite) || !c.f32(watts))
        return std::nullopt;
    s.gpu = optionalFromStored(gpu);
    s.batteryWatts = optionalFromStored(watts);
    return s;
}

std::optional<TimelineOffenderSnapshot> decodeSnapshot(std::string_view payload, bool withNetwork)
{
    Cursor c(payload);
    TimelineOffenderSnapshot snapshot;
    uint8_t count;
    if (!c.date(snapshot.date) || !c.f32(snapshot.span) || !c.u8(count)) return std::nullopt;
    snapshot.offenders.reserve(count);
    for (int i = 0; i < count; ++i) {
        uint8_t length;
        std::string_view name;
        float cpu, read, write, netIn = 0, netOut = 0;
        uint64_t memory;
        if (!c.u8(length) || !c.bytes(length, name) || !c.f32(cpu) || !c.u64(memory) || !c.f32(read) ||
            !c.f32(write))
            return std::nullopt;
        if (withNetwork && (!c.f32(netIn) || !c.f32(netOut))) return std::nullopt;
        TimelineOffender offender;
        offender.name = TimelineCodec::clippedName(name);
        offender.cpuPercent = TimelineOffender::usableRate(cpu);
        offender.memoryBytes = memory;
        offender.diskReadRate = TimelineOffender::usableRate(read);
        offender.diskWriteRate = TimelineOffender::usableRate(write);
        offender.networkInRate = TimelineOffender::usableRate(netIn);
        offender.networkOutRate = TimelineOffender::usableRate(netOut);
        snapshot.offenders.push_back(std::move(offender));
    }
    return snapshot;
}

// The payload length of a record from its tag and two length bytes.
size_t payloadLength(std::string_view header)
{
    return static_cast<uint8_t>(header[1]) | (static_cast<size_t>(static_cast<uint8_t>(header[2])) << 8);
}

// Walks the record framing from `pos`; calls `visit` with each complete
// record and returns where the last whole one ends.
template <class Visit>
size_t walkRecords(std::string_view bytes, size_t pos, Visit visit)
{
    while (bytes.size() - pos >= 3) {
        const auto tag = static_cast<uint8_t>(bytes[pos]);
        const size_t length = payloadLength(bytes.substr(pos));
        const size_t end = pos + 3 + length;
        if (end > bytes.size()) break;
        visit(tag, bytes.substr(pos + 3, length));
        pos = end;
    }
    return pos;
}

}  // namespace

std::string TimelineCodec::record(uint8_t tag, std::string_view payload)
{
    std::string out;
    out.reserve(3 + payload.size());
    out.push_back(static_cast<char>(tag));
    putLE<uint16_t>(out, static_cast<uint16_t>(payload.size()));
    out.append(payload);
    return out;
}

void TimelineCodec::appendSample(std::string& out, const TimelineSample& s)
{
    out.push_back(static_cast<char>(sampleTag));
    putLE<uint16_t>(out, samplePayloadSize);
    putDate(out, s.date);
    putFloat(out, s.span);
    putFloat(out, s.cpu);
    putFloat(out, s.cpuPeak);
    putFloat(out, s.memory);
    out.push_back(static_cast<char>(s.pressure));
    out.push_back(static_cast<char>(s.thermal));
    putOptionalFloat(out, s.gpu);
    putFloat(out, s.networkIn);
    putFloat(out, s.networkOut);
    putFloat(out, s.diskRead);
    putFloat(out, s.diskWrite);
    putOptionalFloat(out, s.batteryWatts);
}

std::string TimelineCodec::encodeSample(const TimelineSample& sample)
{
    std::string out;
    out.reserve(sampleRecordSize);
    appendSample(out, sample);
    return out;
}

void TimelineCodec::appendOffenders(std::string& out, const TimelineOffenderSnapshot& snapshot)
{
    const size_t start = out.size();
    out.push_back(static_cast<char>(offendersTag));
    putLE<uint16_t>(out, 0);  // the length, filled in below
    putDate(out, snapshot.date);
    putFloat(out, snapshot.span);
    const size_t count = std::min(snapshot.offenders.size(), maxOffendersPerSnapshot);
    out.push_back(static_cast<char>(count));
    for (size_t i = 0; i < count; ++i) {
        const TimelineOffender& o = snapshot.offenders[i];
        const std::string name = clippedName(o.name);
        out.push_back(static_cast<char>(name.size()));
        out.append(name);
        putFloat(out, o.cpuPercent);
        putLE<uint64_t>(out, o.memoryBytes);
        putFloat(out, o.diskReadRate);
        putFloat(out, o.diskWriteRate);
        putFloat(out, o.networkInRate);
        putFloat(out, o.networkOutRate);
    }
    const size_t length = out.size() - start - 3;
    out[start + 1] = static_cast<char>(length & 0xFF);
    out[start + 2] = static_cast<char>(length >> 8);
}

std::string TimelineCodec::encodeOffenders(const TimelineOffenderSnapshot& snapshot)
{
    std::string out;
    out.reserve(offendersRecordSize(snapshot));
    appendOffenders(out, snapshot);
    return out;
}

size_t TimelineCodec::offendersRecordSize(const TimelineOffenderSnapshot& snapshot)
{
    size_t size = 3 + snapshotHeaderSize;
    const size_t count = std::min(snapshot.offenders.size(), maxOffendersPerSnapshot);
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = snapshot.offenders[i].name;
        const size_t nameBytes =
            name.size() <= TimelineOffender::maxNameBytes && Utf8::isValid(name) ? name.size() : clippedName(name).size();
        size += 29 + nameBytes;
    }
    return size;
}

TimelineCodec::Reader::Reader(Handlers handlers) : handlers_(std::move(handlers)) {}

bool TimelineCodec::Reader::isTornCreation() const
{
    return !header_ && !refused_ && length_ < magic.size();
}

bool TimelineCodec::Reader::add(std::string_view piece)
{
    if (refused_) return false;
    length_ += piece.size();
    const auto take = [&](size_t wanted) {
        const size_t n = std::min(wanted, piece.size());
        pending_.append(piece.substr(0, n));
        piece.remove_prefix(n);
    };
    if (!header_) {
        take(magic.size() - pending_.size());
        // Refused at the first byte that differs: nothing after it is read.
        if (pending_ != magic.substr(0, pending_.size())) {
            refused_ = true;
            return false;
        }
        if (pending_.size() < magic.size()) return true;
        header_ = true;
        pending_.clear();
    }
    const auto visit = [this](uint8_t tag, std::string_view payload) {
        switch (tag) {
        case sampleTag:
            if (!handlers_.sample) break;
            if (auto s = decodeSample(payload)) handlers_.sample(std::move(*s));
            break;
        case legacyOffendersTag:
        case offendersTag:
            if (!handlers_.offenders) break;
            if (auto s = decodeSnapshot(payload, tag == offendersTag)) handlers_.offenders(std::move(*s));
            break;
        default: break;
        }
    };
    // First the record an earlier piece began.
    if (!pending_.empty()) {
        if (pending_.size() < 3) take(3 - pending_.size());
        if (pending_.size() < 3) return true;
        take(3 + payloadLength(pending_) - pending_.size());
        if (pending_.size() < 3 + payloadLength(pending_)) return true;
        walkRecords(pending_, 0, visit);
        pending_.clear();
    }
    pending_.assign(piece.substr(walkRecords(piece, 0, visit)));
    return true;
}

TimelineCodec::Decoded TimelineCodec::decode(std::string_view bytes)
{
    Decoded decoded;
    Reader reader({[&](TimelineSample&& s) { decoded.samples.push_back(s); },
                   [&](TimelineOffenderSnapshot&& s) { decoded.offenders.push_back(std::move(s)); }});
    reader.add(bytes);
    decoded.hasValidHeader = reader.hasValidHeader();
    decoded.validLength = static_cast<size_t>(reader.validLength());
    return decoded;
}

size_t TimelineCodec::validLength(std::string_view bytes)
{
    Reader reader;
    reader.add(bytes);
    return static_cast<size_t>(reader.validLength());
}

std::string TimelineCodec::clippedName(std::string_view name)
{
    return UnicodeText::characterPrefix(name, std::numeric_limits<size_t>::max(), TimelineOffender::maxNameBytes);
}

}  // namespace zentrol
