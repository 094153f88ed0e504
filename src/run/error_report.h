// The report of abnormal ends, installed as an exit procedure.
#pragma once

#include "base/run_time_error.h"
#include "screen/screen.h"

namespace octavo {

// The report waits for a key under its message. Where the screen cannot be seen (a terminal
// too small for it), it does not wait, and `unseen` gets the message to tell once the
// terminal is back.
void install_error_report(ExitChain& exit_chain, Screen& screen, std::string& unseen);

} // namespace octavo
