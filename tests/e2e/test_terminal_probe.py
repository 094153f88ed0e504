"""The terminal platform end to end: glyphs, colours, keys, resizing, Ctrl-Z, signals."""

import os
import signal
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from harness import PaneTest, colour_rgb, main, program_path  # noqa: E402

PROBE = program_path("OCTAVO_PROBE")


@unittest.skipUnless(PROBE, "the terminal probe is not built")
class ProbeTest(PaneTest):
    def start_probe(self, **kwargs):
        pane = self.start([PROBE], **kwargs)
        pane.wait_for("Ready")
        return pane

    def assert_key_codes(self, pane, keys_and_codes):
        for number, (keys, code) in enumerate(keys_and_codes, start=1):
            pane.send_keys(*keys)
            try:
                pane.wait_for(f"Key #{number}: {code}\n", timeout=10)
            except AssertionError as e:
                raise AssertionError(f"{keys} did not give the KeyCode {code}") from e

    def assert_ended_cleanly(self, pane, status):
        self.assertEqual(pane.wait_exit(), status)
        self.assertEqual(pane.stty_after(), pane.stty_before())

    def test_cp437_glyphs_and_frame(self):
        pane = self.start_probe()
        self.assertEqual(pane.term(), "xterm-256color")
        lines = pane.lines()
        self.assertTrue(lines[0].startswith("╔") and lines[0].endswith("╗"), lines[0])
        self.assertIn("Terminal probe", lines[0])
        self.assertIn("Glyphs: ☺ █ ░▒▓ ┌─┐│└┘ ♥♦♣♠", lines[2])
        self.assertTrue(lines[23].startswith("╚") and lines[23].endswith("╝"), lines[23])
        self.assertEqual(len(lines[0]), 80)

    def test_glyphs_and_typed_characters_without_a_utf8_locale(self):
        # No locale at all: the C library's UTF-8 stands in, the glyphs still show.
        pane = self.start(["env", "-u", "LANG", "-u", "LC_ALL", "-u", "LC_CTYPE", PROBE])
        pane.wait_for("Ready")
        self.assertIn("Glyphs: ☺ █ ░▒▓ ┌─┐│└┘ ♥♦♣♠", pane.lines()[2])
        pane.send_literal("é")
        pane.wait_for("Key #1: 130\n")

    def test_dos_colours_keep_their_vga_look(self):
        pane = self.start_probe()
        cells = pane.cells()

        def fg_rgb(text):
            row, col = pane.find(text)
            return colour_rgb(cells[row][col].fg), colour_rgb(cells[row][col].bg)

        (r, g, b), _ = fg_rgb("Blue on black")
        self.assertTrue(b > 120 and r < 60 and g < 60, (r, g, b))
        (r, g, b), black = fg_rgb("Brown on black")
        # Brown, not the dark yellow of a terminal theme: red over green over blue.
        self.assertTrue(r > 120 and 50 < g < r - 40 and b < 30, (r, g, b))
        self.assertEqual(black, (0, 0, 0))
        (r, g, b), (br, bg, bb) = fg_rgb("Yellow on red")
        self.assertTrue(r > 200 and g > 200 and b < 120, (r, g, b))
        self.assertTrue(br > 120 and bg < 40 and bb < 40, (br, bg, bb))

    def test_terminals_with_fewer_colours(self):
        # Eight colours: bright foregrounds in bold; no colours at all: the text still shows.
        pane = self.start_probe(env={"TERM": "xterm"})
        self.assertEqual(pane.term(), "xterm")
        cells = pane.cells()
        row, col = pane.find("Yellow on red")
        self.assertEqual((cells[row][col].fg, cells[row][col].bg, cells[row][col].bold), (3, 1, True))
        row, col = pane.find("Brown on black")
        self.assertEqual((cells[row][col].fg, cells[row][col].bold), (3, False))
        pane = self.start_probe(env={"TERM": "vt100"})
        self.assertIn("Glyphs: ☺ █ ░▒▓", pane.text())
        pane.send_keys("Up")
        pane.wait_for("Key #1: 200\n")

    def test_extended_keys_and_alt_letters(self):
        pane = self.start_probe()
        self.assert_key_codes(pane, [
            (["Up"], 200), (["Down"], 208), (["Left"], 203), (["Right"], 205),
            (["PgUp"], 201), (["PgDn"], 209), (["Home"], 199), (["End"], 207),
            (["IC"], 210), (["DC"], 211), (["F1"], 187), (["F10"], 196), (["F11"], 261 - 122),
            (["F12"], 140), (["M-p"], 153), (["M-d"], 160), (["M-P"], 153), (["Enter"], 13),
            (["Tab"], 9), (["BSpace"], 8), (["x"], 120),
        ])

    def test_mouse_presses_and_wheel(self):
        # What xterm sends in its SGR mouse mode: press (M) and release (m) reports.
        pane = self.start_probe()
        for report in ("\x1b[<0;10;5M", "\x1b[<0;10;5m", "\x1b[<2;10;5M", "\x1b[<2;10;5m",
                       "\x1b[<64;10;5M", "\x1b[<65;10;5M"):
            pane.send_literal(report)
        pane.wait_for("Key #4: 129\n")
        self.assertIn("Last keys: 133 132 128 129 ", pane.text())

    def test_lone_escape_is_the_escape_key(self):
        pane = self.start_probe()
        pane.send_keys("Escape")
        pane.wait_for("Key #1: 27\n")
        # Esc sent together with a character is Alt with it, which has no key here: nothing.
        pane.send_keys("Escape", "!")
        pane.send_keys("x")
        pane.wait_for("Key #2: 120\n")
        self.assertIn("Last keys: 27 120 ", pane.text())

    def test_utf8_input_becomes_cp437(self):
        pane = self.start_probe()
        pane.send_literal("é")
        pane.wait_for("Key #1: 130\n")
        pane.send_literal("€")  # no CP437 form: dropped
        pane.send_literal("ü")
        pane.wait_for("Key #2: 129\n")

    def test_small_terminal_shows_a_notice_until_resized(self):
        pane = self.start_probe()
        pane.resize(60, 20)
        pane.wait_for("Octavo needs a terminal of at least 80x25 (now 60x20).")
        self.assertNotIn("Terminal probe", pane.text())
        for cols, rows in ((1, 1), (20, 3)):
            pane.resize(cols, rows)
            # Wrapped over the rows there are.
            pane.wait_until(lambda: f"(now {cols}x{rows})" in pane.text().replace("\n", "") or
                            (cols == 1 and pane.text().startswith("O")), f"the notice at {cols}x{rows}")
        pane.resize(80, 25)
        pane.wait_for("Terminal probe")
        self.assertNotIn("needs a terminal", pane.text())
        self.assertIn("Glyphs: ☺", pane.lines()[2])
        pane.send_keys("Up")
        pane.wait_for("Key #1: 200\n")

    def test_larger_terminal_shows_the_screen_centred(self):
        pane = self.start_probe(cols=100, rows=30)
        lines = pane.lines()
        # 10 columns and 2 rows of margin before the screen, the rest after it.
        self.assertTrue(lines[2].startswith(" " * 10 + "╔"), lines[2])
        self.assertEqual(lines[2].rstrip()[-1], "╗")
        self.assertEqual(len(lines[2].rstrip()), 90)
        for row in (0, 1, 27, 28, 29):
            self.assertEqual(lines[row].strip(), "", row)

    def test_ctrl_z_suspends_and_fg_redraws(self):
        pane = self.start_probe(job_control=True)
        pane.send_keys("Down")
        pane.wait_for("Key #1: 208\n")
        pane.send_keys("C-z")
        pane.wait_for("Stopped")
        self.assertNotIn("Terminal probe", pane.text())
        pane.send_literal("fg")
        pane.send_keys("Enter")
        pane.wait_for("Terminal probe")
        pane.wait_for("Key #1: 208\n")
        self.assertIn("Glyphs: ☺", pane.text())
        pane.send_keys("Up")
        pane.wait_for("Key #2: 200\n")
        pane.send_keys("q")
        self.assert_ended_cleanly(pane, 0)

    def test_sigtstp_sent_from_outside_suspends_too(self):
        pane = self.start_probe(job_control=True)
        pane.signal(signal.SIGTSTP)
        pane.wait_for("Stopped")
        pane.send_literal("fg")
        pane.send_keys("Enter")
        pane.wait_for("Terminal probe")
        pane.send_keys("q")
        self.assert_ended_cleanly(pane, 0)

    def test_quit_restores_the_terminal(self):
        pane = self.start_probe()
        pane.send_keys("q")
        self.assert_ended_cleanly(pane, 0)
        pane.wait_gone("Terminal probe")

    def test_a_fault_still_restores_the_terminal(self):
        pane = self.start_probe()
        pane.send_keys("A")
        self.assertEqual(pane.wait_exit(), 128 + signal.SIGABRT)
        self.assertEqual(pane.stty_after(), pane.stty_before())
        pane.wait_gone("Terminal probe")

    def test_termination_signals_end_with_the_terminal_restored(self):
        for signo in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT):
            with self.subTest(signal=signo):
                pane = self.start_probe()
                pane.signal(signo)
                self.assert_ended_cleanly(pane, 128 + signo)
                pane.wait_for(f"probe: terminated by signal {int(signo)}")
                self.assertNotIn("Terminal probe", pane.text())

    def test_ctrl_c_and_sigint_are_the_break_key(self):
        for how in ("keys", "signal"):
            with self.subTest(how=how):
                pane = self.start_probe()
                if how == "keys":
                    pane.send_keys("C-c")
                else:
                    pane.signal(signal.SIGINT)
                self.assert_ended_cleanly(pane, 1)
                pane.wait_for("probe: run-time error 255")


if __name__ == "__main__":
    main()
