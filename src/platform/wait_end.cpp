// The one check that every long wait of the platform makes between its slices.
#include "platform/wait_end.h"

#include "base/run_time_error.h"

namespace octavo {

namespace {
WaitEndCheck& installed()
{
    static WaitEndCheck check;
    return check;
}
} // namespace

void set_wait_end_check(WaitEndCheck check) { installed() = std::move(check); }

int termination_asked()
{
    const WaitEndCheck& c = installed();
    return c.termination ? c.termination() : 0;
}

void end_wait_if_asked()
{
    if (const int s = termination_asked(); s != 0)
        throw Terminated{s};
    const WaitEndCheck& c = installed();
    if (c.check)
        c.check();
}

} // namespace octavo
