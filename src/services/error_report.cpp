// The error report: the last exit procedure, which names an abnormal end in the message bar.
#include "services/error_report.h"

#include "platform/scripted_platform.h"
#include "services/message_bar.h"
#include "startup/reader.h"

namespace octavo {

void install_error_report(Reader& r)
{
    r.exit_chain.install([&r](ExitState& state) {
        if (!state.error && state.exit_code == 0)
            return;
        if (state.terminated) {
            // Nobody may be there to read a message: restore and end with the signal's code.
            r.screen.restore_video();
            return;
        }
        {
            try {
                message_bar(r.screen, abnormal_exit_message(state.exit_code));
            } catch (const RunTimeError&) {
                // a second break while the report waits: the report is done
            } catch (const Terminated&) {
            } catch (const ScriptExhausted&) {
            }
        }
        r.screen.show_cursor();
        r.screen.restore_video();
        throw ProgramExit{1};
    });
}

} // namespace octavo
