// The tests bind books to this test program as to the reader ("/proc/self/exe"): it carries
// the reader's mark, as the reader does, so that octavo-pack takes it for one.
#include "format/reader_mark.h"

namespace {

[[gnu::used, gnu::retain]] constexpr auto stand_in_mark = octavo::reader_mark;

} // namespace
