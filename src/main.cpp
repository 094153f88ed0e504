// The reader's entry point: the Linux terminal platform around the main line.
#include "platform/terminal/terminal_platform.h"
#include "run/main_line.h"

int main(int argc, char** argv)
{
    return octavo::run_main_line([](const std::string& name) { return octavo::make_terminal_platform(name); },
                                 argc, argv);
}
