// The fuzz targets' own check: a fault the code must never have, said and crashed on so
// that the fuzzer keeps the input.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace octavo::fuzz {

inline void require_at(bool condition, const char* what, int line)
{
    if (!condition) {
        std::fprintf(stderr, "fuzz: line %d: %s does not hold\n", line, what);
        std::abort();
    }
}

} // namespace octavo::fuzz

#define FUZZ_REQUIRE(condition) ::octavo::fuzz::require_at((condition), #condition, __LINE__)
