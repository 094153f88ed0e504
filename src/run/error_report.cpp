// The error report: the last exit procedure, which names an abnormal end in the message bar.
#include "run/error_report.h"

#include <new>

#include "screen/message_bar.h"

namespace octavo {

void install_error_report(ExitChain& exit_chain, Screen& screen, std::string& unseen)
{
    exit_chain.install([&screen, &unseen](ExitState& state) {
        if (!state.error && state.exit_code == 0)
            return;
        if (state.terminated) {
            // Nobody may be there to read a message: restore and end with the signal's code.
            screen.restore_video();
            return;
        }
        try {
            if (screen.platform().screen_hidden())
                unseen = abnormal_exit_message(state.exit_code);
            else
                message_bar(screen, abnormal_exit_message(state.exit_code));
        } catch (const std::bad_alloc&) {
            // No memory to draw it: it is told on standard error once the terminal is back.
            unseen = abnormal_exit_message(state.exit_code);
        } catch (...) {
            // Whatever ends the wait (a second break, a signal, input that has run out)
            // ends the report: it is the last word either way.
        }
        screen.show_cursor();
        screen.restore_video();
        throw ProgramExit{1};
    });
}

} // namespace octavo
