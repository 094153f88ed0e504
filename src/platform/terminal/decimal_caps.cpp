// Decimal parameters filled in without an interpreter.
#include "platform/terminal/decimal_caps.h"

#include <charconv>

namespace octavo::terminal {

// Each parameter closes a piece, and a last piece with parameter 0 takes the trailing bytes.
// ESC[%i%p1%d;%p2%dH becomes "ESC[" with 1, ";" with 2 and "H" with 0, so fill(4, 9) gives
// ESC[5;10H.
std::optional<DecimalCap> DecimalCap::parse(std::string_view cap)
{
    DecimalCap parsed;
    Piece piece;
    for (size_t at = 0; at < cap.size(); ++at) {
        if (cap[at] != '%') {
            piece.bytes += cap[at];
            continue;
        }
        const std::string_view rest = cap.substr(at + 1);
        if (rest.starts_with('%')) {
            piece.bytes += '%';
            at += 1;
        } else if (rest.starts_with('i') && parsed.pieces_.empty() && parsed.added_ == 0) {
            // %i raises the parameters pushed after it: here, all of them.
            parsed.added_ = 1;
            at += 1;
        } else if (rest.starts_with("p1%d") || rest.starts_with("p2%d")) {
            piece.parameter = rest[1] - '0';
            parsed.pieces_.push_back(std::move(piece));
            // A fresh piece, or the parameter number would carry over into the closing one.
            piece = Piece{};
            // Four for the text after the percent sign; the loop's own step passes the sign
            // itself.
            at += 4;
        } else {
            return std::nullopt;
        }
    }
    parsed.pieces_.push_back(std::move(piece));
    return parsed;
}

std::string DecimalCap::fill(int p1, int p2) const
{
    std::string out;
    for (const Piece& piece : pieces_) {
        out += piece.bytes;
        if (piece.parameter == 0)
            continue;
        // Room for any 32-bit int, sign included, so to_chars cannot run out.
        char digits[16];
        const int value = (piece.parameter == 1 ? p1 : p2) + added_;
        const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
        out.append(digits, end);
    }
    return out;
}

} // namespace octavo::terminal
