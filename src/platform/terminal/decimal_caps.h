// Parameterised capabilities in the form nearly every terminal's moves take: bytes as they
// are and parameters in decimal, one higher after %i. These are filled in here, without
// tiparm's interpreter and its printf; any other form is left to tiparm.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace octavo::terminal {

class DecimalCap {
public:
    // The capability as bytes and decimal parameters, or nothing where it takes more than
    // %p1 or %p2 each followed by %d, %i before them, and %%.
    static std::optional<DecimalCap> parse(std::string_view cap);
    // As tiparm fills it in.
    std::string fill(int p1, int p2 = 0) const;

private:
    struct Piece {
        std::string bytes;
        int parameter = 0; // 1 or 2, written after the bytes; 0 at the end
    };
    std::vector<Piece> pieces_;
    int added_ = 0; // 1 after %i
};

} // namespace octavo::terminal
