// The program launcher (first cut: the interpreter runs the command directly).
#include "launcher/launcher.h"

#include "startup/reader.h"

namespace octavo {

void run_program(Reader& r, std::string command)
{
    const std::string interpreter = r.platform.environment("COMSPEC").value_or("/bin/sh");
    r.platform.release_terminal();
    r.platform.run_child(interpreter, {"-c", command});
    r.platform.reclaim_terminal();
    r.screen.hide_cursor();
}

} // namespace octavo
