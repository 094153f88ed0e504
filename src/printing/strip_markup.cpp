// The printable form of a chapter line: its markup characters taken out.
#include "printing/printer.h"

namespace octavo {

std::string strip_markup(std::string_view line)
{
    std::string out(line);
    // "~|" stands for a printed bar: only that tilde goes, every other character stays.
    if (const size_t pair = out.find("~|"); pair != std::string::npos) {
        out.erase(pair, 1);
        return out;
    }
    std::erase(out, '|');
    std::erase(out, '`');
    return out;
}

} // namespace octavo
