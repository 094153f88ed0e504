// The main line: services initialised in order, the run sequence, and every end.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include "platform/platform.h"
#include "platform/process.h"
#include "run/reader.h"

namespace octavo {

// Initialises the services in their order and binds the swapping hooks.
void initialise_services(Reader& r);

// Runs `body` on an initialised reader and ends the run as the reader ends every run:
// the exit procedures, newest first, then the video restored. Returns the exit code.
int run_to_end(Reader& r, const std::function<void(Reader&)>& body);

// Makes the platform for a run; its messages name the program as `program_name`.
using PlatformFactory = std::function<std::unique_ptr<Platform>(const std::string& program_name)>;

// The streams of the process, whether standard output is a terminal, and the environment
// the settings that are read before the terminal is taken come from.
struct StandardStreams {
    bool output_is_terminal = true;
    std::FILE* out = stdout;
    std::FILE* err = stderr;
    EnvironmentLookup environment = environment_variable;
};

// The program: arguments, usage for --help, --version and a reader without a book, the
// book as text for --text and --list or when standard output is not a terminal (no
// platform made), otherwise the run sequence on the platform the factory makes.
int run_main_line(const PlatformFactory& make_platform, int argc, char** argv);
int run_main_line(const PlatformFactory& make_platform, int argc, char** argv, const StandardStreams& streams);

} // namespace octavo
