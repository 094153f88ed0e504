// Little-endian reading and writing of the book's records, with one checked reader that
// reports a record too short for what the format says it holds.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace octavo {

struct TruncatedRecord : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ByteReader {
public:
    explicit ByteReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint8_t u8() { return take(1)[0]; }
    uint16_t u16()
    {
        auto b = take(2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    int16_t i16() { return static_cast<int16_t>(u16()); }
    uint32_t u32()
    {
        auto b = take(4);
        return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
               (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    // A text field of capacity n: a length byte and n character bytes. A length byte
    // above n is cut to n: the field never yields more than it holds.
    std::string text(size_t capacity) { return std::string(text_view(capacity)); }
    // The same field where it stands in the record, for a reader that only compares it.
    std::string_view text_view(size_t capacity)
    {
        auto b = take(capacity + 1);
        const size_t len = std::min<size_t>(b[0], capacity);
        return {reinterpret_cast<const char*>(b.data() + 1), len};
    }
    std::span<const uint8_t> raw(size_t n) { return take(n); }
    size_t position() const { return pos_; }

private:
    std::span<const uint8_t> take(size_t n)
    {
        if (bytes_.size() - pos_ < n)
            throw TruncatedRecord("record ends early");
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }
    std::span<const uint8_t> bytes_;
    size_t pos_ = 0;
};

class ByteWriter {
public:
    void u8(uint8_t v) { out_.push_back(v); }
    void u16(uint16_t v)
    {
        u8(static_cast<uint8_t>(v));
        u8(static_cast<uint8_t>(v >> 8));
    }
    void i16(int16_t v) { u16(static_cast<uint16_t>(v)); }
    void u32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            u8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // A text field of capacity n; a longer text is cut to n.
    void text(std::string_view s, size_t capacity)
    {
        const size_t len = std::min(s.size(), capacity);
        u8(static_cast<uint8_t>(len));
        for (size_t i = 0; i < capacity; ++i)
            u8(i < len ? static_cast<uint8_t>(s[i]) : 0);
    }
    void raw(std::span<const uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
    const std::vector<uint8_t>& bytes() const { return out_; }
    std::vector<uint8_t> take() { return std::move(out_); }

private:
    std::vector<uint8_t> out_;
};

} // namespace octavo
