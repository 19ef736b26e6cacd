#!/usr/bin/env python3
"""The benchmark summary can fail its goals: a missed goal, an absent or failed run read
"missed", never "met", and the script's exit status says so.
Usage: bench_summary_test.py <source folder>"""
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
SCRIPT = os.path.join(SOURCE, "scripts", "bench-summary.py")
FIXTURES = os.path.join(SOURCE, "scripts", "tests", "bench-summary")


def summarise(folder):
    """The script's exit status and its main table: figure -> (goal, measured, verdict)."""
    with tempfile.TemporaryDirectory() as out:
        result = subprocess.run([sys.executable, SCRIPT, folder, os.path.join(out, "summary.md")],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, universal_newlines=True)
        with open(os.path.join(out, "summary.md"), encoding="utf-8") as f:
            text = f.read()
    table = {}
    for line in text.split("\n\n", 2)[1].splitlines()[2:]:
        cells = [c.strip() for c in line.strip("|").split(" | ")]
        table[cells[0]] = tuple(cells[1:])
    return result.returncode, table, text


class BenchSummaryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.status, cls.table, cls.text = summarise(FIXTURES)

    def row(self, start):
        found = [cells for figure, cells in self.table.items() if figure.startswith(start)]
        self.assertEqual(len(found), 1, "one row starting with %r in\n%s" % (start, self.text))
        return found[0]

    def test_verdicts(self):
        cases = [
            # The quiet stream meets every goal.
            ("Audio path, 120 s stream, quiet host: median latency", "met"),
            ("Audio path, 120 s stream, quiet host: p99 latency", "met"),
            # Under load the median alone would pass: p99 and losses fail it.
            ("Audio path, 30 s stream, every core busy: median latency", "met"),
            ("Audio path, 30 s stream, every core busy: p99 latency", "missed"),
            ("Audio path, 30 s stream, every core busy: packets lost", "missed"),
            # A failed run and an absent run of a figure with a goal.
            ("PTT on/off to the first RTP packet carrying it, ED-137", "missed"),
            ("PTT on/off to the first RTP packet carrying it, gateway", "missed"),
            ("Idle server", "met"),
            # 2800 of 4000 values a second, nothing lost: the poll rate misses.
            ("Collector 200 x 20 at 1 s, hog on half the cores", "missed"),
            ("Collector at 4000 values due", "met"),
            ("Collector at 8000 values due", "missed"),
            ("Mixer, 1024 pairs", "missed"),
            ("Mixer, 4096 pairs", "-"),
            ("Journal refresh BM_EventLogPageRefresh/0", "met"),
            ("Journal refresh BM_CallTotals/terminals:1000/records:1", "missed"),
            ("Real program on 2 cores, 500 SIP calls", "met"),
            # Past the clean level: the overload said and refused is met, silent degradation is not.
            ("Real program on 2 cores, 700 SIP calls", "met"),
            ("Real program on 2 cores, 1000 SIP calls", "missed"),
            # Refused past the bound with nothing lost by the calls let in: no alarm is needed.
            ("Real program on 2 cores, 1500 SIP calls", "met"),
        ]
        for start, verdict in cases:
            with self.subTest(start):
                self.assertEqual(self.row(start)[2], verdict)

    def test_absent_and_failed_runs_read_missed(self):
        goal, measured, verdict = self.row("PTT on/off to the first RTP packet carrying it, gateway")
        self.assertEqual((measured, verdict), ("not run", "missed"))
        goal, measured, verdict = self.row("PTT on/off to the first RTP packet carrying it, ED-137")
        self.assertEqual((measured, verdict), ("failed: sipp did not start", "missed"))
        self.assertEqual(self.status, 1)

    def test_5000_guis_row_reads_the_5000_run(self):
        goal, measured, verdict = self.row("P1 connections: 5000 GUIs")
        self.assertIn("5000 registered in 0.37 s", measured)
        self.assertEqual(verdict, "met")
        # The 1000-GUI run is no figure's: it is listed apart, without a goal.
        self.assertIn("| p1connections_bench | BM_RegisterManyGuis/1000/iterations:1/real_time |", self.text)

    def test_largest_clean_level(self):
        self.assertEqual(self.row("Real program on 2 cores: the largest level")[1:], ("500 calls", "met"))

    def test_cut_results_file_reads_failed(self):
        # A program that dies mid-run leaves its JSON cut short.
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(FIXTURES, "audiopath_bench.json"), encoding="utf-8") as f:
                text = f.read()
            with open(os.path.join(folder, "audiopath_bench.json"), "w", encoding="utf-8") as f:
                f.write(text[:len(text) // 2])
            status, table, out = summarise(folder)
        goal, measured, verdict = table["Audio path, 120 s stream, quiet host: median latency"]
        self.assertTrue(measured.startswith("failed: "), measured)
        self.assertEqual((verdict, status), ("missed", 1))

    def test_nothing_run_meets_nothing(self):
        with tempfile.TemporaryDirectory() as empty:
            status, table, text = summarise(empty)
        self.assertEqual(status, 1)
        with_goal = [cells for cells in table.values() if cells[0] != "-"]
        self.assertTrue(with_goal)
        for goal, measured, verdict in with_goal:
            self.assertEqual(verdict, "missed", text)
        self.assertNotIn("| met |", text)


if __name__ == "__main__":
    unittest.main()
