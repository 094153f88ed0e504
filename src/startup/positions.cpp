// Reading positions (first cut: held in memory only).
#include "startup/positions.h"

#include "services/bytes.h"
#include "startup/reader.h"

namespace octavo {

int16_t ReadingPositions::get(int chapter) const
{
    const uint8_t* p = block.data() + (chapter - 1) * 2;
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

void ReadingPositions::set(int chapter, int16_t top_line)
{
    uint8_t* p = block.data() + (chapter - 1) * 2;
    p[0] = static_cast<uint8_t>(top_line);
    p[1] = static_cast<uint8_t>(static_cast<uint16_t>(top_line) >> 8);
}

void load_positions(Reader&) {}
void save_positions(Reader&) {}
void resume_prompt(Reader&, ViewerState&) {}

} // namespace octavo
