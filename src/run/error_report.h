// The report of abnormal ends, installed as an exit procedure.
#pragma once

#include "base/run_time_error.h"
#include "screen/screen.h"

namespace octavo {

void install_error_report(ExitChain& exit_chain, Screen& screen);

} // namespace octavo
