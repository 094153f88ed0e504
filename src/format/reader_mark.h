// The reader program's mark: bytes that its read-only data keeps, by which octavo-pack
// tells the reader from any other ELF program before it binds a book to one.
#pragma once

#include <array>
#include <cstdint>

namespace octavo {

inline constexpr std::array<uint8_t, 16> reader_mark = {0x7F, 'O', 'C', 'T', 'A', 'V', 'O', ' ', 'R',
                                                        'E',  'A', 'D', 'E', 'R', 0x1A, 0x01};

} // namespace octavo
