// Viewer screens for the benchmarks, drawn by the viewer's own line drawing and status line.
#pragma once

#include <memory>

#include "support/scripted_platform.h"
#include "run/reader.h"
#include "viewer/viewer.h"

namespace octavo::bench {

// A reader whose LineTable holds a 790-line chapter with emphasis and hypertext words.
struct ViewerBench {
    ViewerBench();
    // Draws the 24 text rows from `top` and the status line into video memory.
    void draw(int top);
    VideoMemory frame(int top)
    {
        draw(top);
        return reader->screen.video();
    }

    ScriptedPlatform platform;
    std::unique_ptr<Reader> reader;
    ViewerState state;
};

} // namespace octavo::bench
