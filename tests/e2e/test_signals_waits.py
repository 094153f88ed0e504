"""Every kind of wait ends on SIGTERM, SIGHUP and SIGQUIT: a key wait, a child program that ignores
the signal, a printer FIFO that nobody reads, a spooler that takes nothing, a positions
file that is a FIFO (its open once waited for a writer that never came), and a terminal whose
output is stopped, idle or in the middle of a frame. The reader ends soon after the signal
with its exit status, the terminal modes and screen given back (the screen only where the
terminal takes output)."""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, main  # noqa: E402
from hostile_books import MENU_HINT, PACK, READER, build_book, manifest  # noqa: E402

# Far more than the reader needs; well under any time-out of the waits themselves (30 s).
BOUND = 2.0
# A job larger than a pipe holds: the printer stops taking it.
WIDE = "".join(f"{n:03d}" + "x" * 78 + "\n" for n in range(1, 791))
IGNORING = "#!trap '' TERM HUP; echo IGNORING-$((6*7)); exec sleep 30\n"
# A shell that ignores the signal with the book's command under it, and a process whose
# parent has ended, which the reader takes in.
FORKING = "#!sh forking.sh\n"
FORKING_SCRIPT = """trap '' TERM HUP
sleep 31 & echo $! > below.pid
sh -c 'sleep 32 & echo $! > orphan.pid'
echo FORKING-$((6*7))
wait
"""


@unittest.skipUnless(READER and PACK, "the reader or octavo-pack is not built")
class WaitsEndOnSignalsTest(PaneTest):
    def setUp(self):
        super().setUp()
        self.dir = tempfile.mkdtemp(prefix="octavo-waits-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        chapters = [("Wide", "wide.txt"), ("Ignoring", "ignoring.txt"), ("Forking", "forking.txt")]
        self.book = build_book(self.dir, manifest(chapters),
                               {"wide.txt": WIDE, "ignoring.txt": IGNORING, "forking.txt": FORKING})
        with open(self.path("forking.sh"), "w") as f:
            f.write(FORKING_SCRIPT)

    def path(self, name):
        return os.path.join(self.dir, name)

    def idle_fifo(self):
        """A FIFO held open by a process that never reads it."""
        fifo = self.path("lpt1.fifo")
        os.mkfifo(fifo)
        holder = subprocess.Popen(["sh", "-c", 'exec 3<>"$0"; exec sleep 600', fifo])
        self.addCleanup(holder.kill)
        return fifo

    # Each wait: how to set it up (the environment), the keys from the start, and what the
    # screen shows once the reader waits; the exit status it ends with; what is done to the
    # terminal then (nothing: None).
    def key_wait(self):
        return {}, [], MENU_HINT, None, None

    def child_program(self):
        return {}, ["Down", "Enter", "y"], "IGNORING-42", None, None

    def printer_write(self):
        return {"LPT1": self.idle_fifo()}, ["Enter", "M-p"], "Printing..", None, None

    def stopped_terminal(self):
        return {}, [], MENU_HINT, None, lambda pane: pane.stop_output()

    def stopped_mid_frame(self):
        def stop_then_key(pane):
            pane.stop_output()
            pane.send_keys("End")
            pane.wait_until(lambda: pane.input_waiting() == 0 and pane.waits_in_write(),
                            "the frame's write to block")
        return {}, ["Enter"], "001x", None, stop_then_key

    def spooler_write(self):
        # The command outlives the reader (nobody kills a spooler): the test does.
        self.addCleanup(self.kill_spooler)
        return {"LPT1": "|echo $$ > spooler.pid; exec sleep 600"}, ["Enter", "M-p"], "Printing..", None, None

    def kill_spooler(self):
        try:
            with open(self.path("spooler.pid")) as f:
                os.kill(int(f.read()), signal.SIGKILL)
        except (OSError, ValueError):
            pass

    def positions_fifo(self):
        os.mkfifo(self.book + ".BMK")
        # Nothing to wait for any more: the error report shows, and the signal ends it.
        return {}, [], "Abnormal exit: - Error: 5 - Access denied", 1, None

    def test_each_wait_ends_on_the_signal(self):
        waits = [self.key_wait, self.child_program, self.printer_write, self.spooler_write,
                 self.positions_fifo, self.stopped_terminal, self.stopped_mid_frame]
        for wait in waits:
            for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
                with self.subTest(wait=wait.__name__, signal=signo.name):
                    self.kill_spooler()
                    for name in os.listdir(self.dir):
                        if name.endswith(".BMK") or name in ("lpt1.fifo", "spooler.pid"):
                            os.unlink(self.path(name))
                    env, keys, mark, status, then = wait()
                    pane = self.start([self.book], cwd=self.dir, env=env)
                    pane.wait_for(MENU_HINT if keys else mark)
                    for key in keys:
                        if key == "y":
                            pane.wait_for("Run this program (y/n) ?")
                        pane.send_keys(key)
                    pane.wait_for(mark)
                    if then:
                        then(pane)
                    pid = pane.pid()
                    ended = os.pidfd_open(pid)
                    sent = time.monotonic()
                    os.kill(pid, signo)
                    readable, _, _ = select.select([ended], [], [], BOUND)
                    took = time.monotonic() - sent
                    os.close(ended)
                    self.assertTrue(readable, f"still running {took:.2f} s after the signal")
                    self.assertEqual(pane.wait_exit(), status if status is not None else 128 + signo)
                    self.assertEqual(pane.stty_after(), pane.stty_before())
                    if not then:
                        modes = pane.screen_modes()
                        self.assertEqual(modes["alternate_on"], "0")
                        self.assertEqual(modes["mouse_any_flag"], "0")
                    pane.close()

    def test_the_signal_ends_every_process_of_the_program(self):
        for signo in (signal.SIGTERM, signal.SIGHUP):
            with self.subTest(signal=signo.name):
                for name in ("below.pid", "orphan.pid"):
                    if os.path.exists(self.path(name)):
                        os.unlink(self.path(name))
                pane = self.start([self.book], cwd=self.dir)
                pane.wait_for(MENU_HINT)
                pane.send_keys("Down", "Down", "Enter")
                pane.wait_for("Run this program (y/n) ?")
                pane.send_keys("y")
                pane.wait_for("FORKING-42")
                pids = []
                for name in ("below.pid", "orphan.pid"):
                    with open(self.path(name)) as f:
                        pids.append(int(f.read()))
                os.kill(pane.pid(), signo)
                self.assertEqual(pane.wait_exit(), 128 + signo)
                self.assertEqual(pane.stty_after(), pane.stty_before())
                for pid in pids:
                    self.assertFalse(running(pid), f"process {pid} of the program outlived the reader")
                pane.close()


def running(pid):
    """True while the process lives (a zombie has ended)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


if __name__ == "__main__":
    main()
