// Deterministic chapter text for the benchmarks: prose-like lines of CP437 bytes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace octavo::bench {

// Lines of up to `width` characters, as many as fit while the coded text stays within
// `max_coded_bytes` and the line count within `max_lines`.
std::vector<std::string> sample_lines(size_t max_coded_bytes, int max_lines, size_t width = 80);

} // namespace octavo::bench
