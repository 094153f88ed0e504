// What the input splitter gave against what a test expects, input by input.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/terminal/input_splitter.h"

namespace octavo::terminal {

// Compares two lists of inputs field by field and adds the index to each failure, so a test sees
// which input went wrong.
inline void expect_inputs(const std::vector<TerminalInput>& got, const std::vector<TerminalInput>& expected)
{
    // Fatal, because the loop indexes both lists by the first one's size; it ends only this
    // function, and the calling test goes on.
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].kind, expected[i].kind) << i;
        EXPECT_EQ(got[i].key.function_key, expected[i].key.function_key) << i;
        EXPECT_EQ(got[i].key.code, expected[i].key.code) << i;
        EXPECT_EQ(got[i].key.alt, expected[i].key.alt) << i;
        EXPECT_EQ(got[i].button_state, expected[i].button_state) << i;
        EXPECT_EQ(got[i].col, expected[i].col) << i;
        EXPECT_EQ(got[i].row, expected[i].row) << i;
    }
}

} // namespace octavo::terminal
