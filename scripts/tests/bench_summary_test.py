#!/usr/bin/env python3
"""The benchmark summary can fail its goals: a missed goal, an absent or failed run read
"missed", never "met", every goal misses on a run made to miss it, and the script's exit
status says so.
Usage: bench_summary_test.py <source folder>"""
import json
import os
import subprocess
import sys
import tempfile
import unittest

SOURCE = sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
SCRIPT = os.path.join(SOURCE, "scripts", "bench-summary.py")
FIXTURES = os.path.join(SOURCE, "scripts", "tests", "bench-summary")
# A run of every benchmark whose every figure misses its goal by its value.
MISSED = os.path.join(SOURCE, "scripts", "tests", "bench-summary-missed")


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
            # With the hog the median alone would pass: p99 and losses fail it.
            ("Audio path, 120 s stream, a CPU hog on every core: median latency", "met"),
            ("Audio path, 120 s stream, a CPU hog on every core: p99 latency", "missed"),
            ("Audio path, 120 s stream, a CPU hog on every core: packets lost", "missed"),
            # A failed run and an absent run of a figure with a goal.
            ("PTT on/off to the first RTP packet carrying it, ED-137", "missed"),
            ("PTT on/off to the first RTP packet carrying it, gateway", "missed"),
            ("Idle server", "met"),
            # 2800 of 4000 values a second, nothing lost: the poll rate misses.
            ("Collector 200 x 20 at 1 s, hog on half the cores", "missed"),
            ("Collector at 4000 values due", "met"),
            ("Collector at 8000 values due", "missed"),
            # The peer's run is absent: the comparison cannot be made.
            ("SIP call set-up, INVITE to both sides' media up, 50 calls held", "missed"),
            ("Mixer, 1024 pairs", "missed"),
            # Read by the median of its repetitions (the first alone misses).
            ("Mixer, 4096 pairs", "met"),
            ("Journal refresh BM_EventLogPageRefresh/0", "met"),
            ("Journal refresh BM_CallTotals/terminals:1000/records:1", "missed"),
            # A large choice of terminals within half a second, and the page of rows shown: a
            # statistics page that shows nothing misses however fast it came.
            ("Journal refresh BM_EventLogPageRefresh/terminals:10000/records:1", "met"),
            # Steady well inside half a second, but the first refresh in a new window past it.
            ("Journal refresh BM_EventLogPageRefresh/terminals:1000/records:1", "missed"),
            ("Journal refresh BM_CallStatsPageRefresh/terminals:10000/records:1", "met"),
            ("Journal refresh BM_OperatorActionsPageRefresh/terminals:1000/records:0", "met"),
            ("Journal refresh BM_EventLogPageRefresh/terminals:10000/records:0", "met"),
            ("Journal refresh BM_StatisticsPageRefresh/terminals:10000/records:1", "missed"),
            # The login and alarm pages time every refresh alike and report no first one.
            ("Journal refresh BM_LoginsPageRefresh", "met"),
            ("Journal refresh BM_AlarmsPageRefresh/whole_period", "met"),
            ("Journal refresh BM_AlarmsPageRefresh/empty_period", "met"),
            # Up to 1000 calls every level is clean.
            ("Real program on 2 cores, 500 SIP calls", "met"),
            ("Real program on 2 cores, 1000 SIP calls", "met"),
            # Past the clean level only refusing keeps the calls let in whole: audio cut from one
            # of them misses, with the alarm raised and calls refused too; cut with nothing
            # refused misses.
            ("Real program on 2 cores, 1100 SIP calls", "missed"),
            ("Real program on 2 cores, 1150 SIP calls", "missed"),
            # Refused past the bound with nothing lost by the calls let in: no alarm is needed.
            ("Real program on 2 cores, 1500 SIP calls", "met"),
            ("Far end of the real program's 1500 SIP calls", "met"),
            # Whole on the program's side, but the far end sent late on cores of its own: the
            # level measured the far end, and both its rows miss.
            ("Real program on 2 cores, 1200 SIP calls", "missed"),
            ("Far end of the real program's 1200 SIP calls", "missed"),
            # The far end late on a core it shared: the level is not measured.
            ("Real program on 2 cores, 1300 SIP calls", "not measured"),
            ("Far end of the real program's 1300 SIP calls", "not measured"),
            # Beside other load audio was cut: the alarm raised in the window told it and the
            # calls after it were refused; an alarm raised before the window tells nothing of the
            # loss in it; an alarm whose later calls were let in did not stop the loss.
            ("Real program on 2 cores beside other load on every core, 500 SIP calls", "met"),
            ("Real program on 2 cores beside other load on every core, 600 SIP calls", "missed"),
            ("Real program on 2 cores beside other load on every core, 700 SIP calls", "missed"),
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

    def test_repetitions_read_the_median(self):
        self.assertTrue(self.row("Mixer, 4096 pairs")[1].startswith("1.45x "), self.row("Mixer, 4096 pairs"))

    def test_last_line_counts_failed_runs_apart_from_missed_goals(self):
        # The failed step run: its two goals missed, its reference figure failed.
        self.assertEqual(self.row("Reference figure of the host")[2], "FAIL")
        verdicts = [cells[2] for cells in self.table.values()]
        last = self.text.strip().splitlines()[-1]
        self.assertEqual(last, "%d of %d goals met, %d missed, %d not measured (the far end shared a core); 1 runs "
                         "without a goal failed." % (verdicts.count("met"), len(verdicts) - 1, verdicts.count("missed"),
                                                     verdicts.count("not measured")))
        self.assertEqual(verdicts.count("not measured"), 2)

    def test_5000_guis_row_reads_the_5000_run(self):
        goal, measured, verdict = self.row("P1 connections: 5000 GUIs")
        self.assertIn("5000 registered in 0.37 s", measured)
        self.assertEqual(verdict, "met")
        # The 1000-GUI run is no figure's: it is listed apart, without a goal.
        self.assertIn("| p1connections_bench | BM_RegisterManyGuis/1000/iterations:1/real_time |", self.text)

    def test_a_late_far_end_is_a_failed_measurement(self):
        for start in ("Real program on 2 cores, 1200 SIP calls", "Far end of the real program's 1200 SIP calls"):
            with self.subTest(start):
                self.assertIn("the far end sent 245 packets more than 40 ms late and lost 0: the level measured the far end",
                              self.row(start)[1])

    def test_a_late_far_end_on_a_shared_core_is_not_measured(self):
        for start in ("Real program on 2 cores, 1300 SIP calls", "Far end of the real program's 1300 SIP calls"):
            with self.subTest(start):
                goal, measured, verdict = self.row(start)
                self.assertTrue(measured.startswith("not measured: the far end shares a core; "), measured)
                self.assertIn("1086 packets more than 40 ms late", measured)

    def test_largest_clean_level_and_the_refusals(self):
        self.assertEqual(self.row("Real program on 2 cores: the largest level")[1:],
                         ("1000 calls; above it 1100 offered: 1060 let in, 40 refused, 1500 offered: 1028 let in, "
                          "472 refused", "met"))

    def test_a_level_up_to_1000_calls_must_be_clean(self):
        # 1000 offered, 50 refused and the calls let in whole: met past the bound, missed below it.
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(FIXTURES, "manycalls_bench.json"), encoding="utf-8") as f:
                data = json.load(f)
            for b in data["benchmarks"]:
                if b["name"].startswith("BM_ManyCalls/calls:1000/"):
                    b.update(calls_up=950, calls_up_at_end=950, calls_refused_overload=50, clean=0)
            with open(os.path.join(folder, "manycalls_bench.json"), "w", encoding="utf-8") as f:
                json.dump(data, f)
            status, table, text = summarise(folder)
        rows = {figure: cells for figure, cells in table.items() if figure.startswith("Real program on 2 cores, 1000 ")}
        self.assertEqual([cells[2] for cells in rows.values()], ["missed"], text)
        self.assertEqual(table["Real program on 2 cores: the largest level clean with every level below it, and the "
                               "calls refused above it"][1:],
                         ("850 calls; above it 1000 offered: 950 let in, 50 refused, 1100 offered: 1060 let in, "
                          "40 refused, 1500 offered: 1028 let in, 472 refused", "missed"))

    def test_beside_load_reads_the_alarm_of_its_window(self):
        start = "Real program on 2 cores beside other load on every core, %d SIP calls"
        goal = ("every call let in whole, or the loss told in its window (the overload alarm raised in it) and the "
                "calls after it refused")
        for calls, told, verdict in (
                (500, "loss told by the alarm raised in its window, the 10 calls offered after it refused: ", "met"),
                (600, "loss untold: no alarm raised in its window (one raised before it tells nothing of it): ",
                 "missed"),
                (700, "loss untold: the alarm raised in its window, but 10 of the 10 calls offered after it let in: ",
                 "missed")):
            with self.subTest(calls=calls):
                cells = self.row(start % calls)
                self.assertEqual((cells[0], cells[2]), (goal, verdict))
                self.assertTrue(cells[1].startswith(told), cells[1])

    def test_every_goal_misses_on_a_run_made_to_miss_it(self):
        status, table, text = summarise(MISSED)
        self.assertEqual(status, 1)
        for figure, (goal, measured, verdict) in table.items():
            with self.subTest(figure):
                if goal == "-":
                    self.assertTrue(figure.startswith("Reference figure of the host"))
                    continue
                # Missed by the value measured, not for a run absent or failed.
                self.assertFalse(measured.startswith(("not run", "not reported", "not readable", "failed")), measured)
                self.assertEqual(verdict, "missed", measured)
        # A loss in one repetition of three reads; the latency reads the median, not the first.
        goal, measured, verdict = table["Audio path, 120 s stream, quiet host: packets lost"]
        self.assertEqual(measured, "2")
        goal, measured, verdict = table["Audio path, 120 s stream, quiet host: median latency"]
        self.assertEqual(measured, "35 ms")
        goal, measured, verdict = table["P1 connections: 5000 GUIs registered and kept"]
        self.assertIn("5000 registered in 0.55 s", measured)
        # Audio cut beside other load with no alarm raised: the loss went unseen.
        goal, measured, verdict = table["Real program on 2 cores beside other load on every core, 500 SIP calls both "
                                        "ways for 60 s: no audio lost unseen"]
        self.assertTrue(measured.startswith("loss untold: "), measured)
        # The alarm page timed quickly over an empty journal misses.
        goal, measured, verdict = table["Journal refresh BM_AlarmsPageRefresh/whole_period"]
        self.assertIn("0 rows of 0 in the journal", measured)
        self.assertEqual(table["Real program on 2 cores: the largest level clean with every level below it, and the "
                               "calls refused above it"][1].split(";")[0], "none clean")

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

    def test_repeated_journal_runs_make_one_row(self):
        # Three repetitions of each journal run: one row each, read as their median.
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(FIXTURES, "journals_bench.json"), encoding="utf-8") as f:
                data = json.load(f)
            runs = []
            for b in data["benchmarks"]:
                for i, t in enumerate((0.9, 1.0, 9.0)):
                    runs.append(dict(b, repetitions=3, repetition_index=i, real_time=b["real_time"] * t))
            data["benchmarks"] = runs
            with open(os.path.join(folder, "journals_bench.json"), "w", encoding="utf-8") as f:
                json.dump(data, f)
            status, table, text = summarise(folder)
        self.assertEqual(text.count("| Journal refresh BM_EventLogPageRefresh/0 |"), 1, text)
        self.assertEqual(table["Journal refresh BM_EventLogPageRefresh/0"][1:], ("steady 120 ms, first 150 ms", "met"))

    def test_pages_without_a_first_refresh_read_their_steady_time(self):
        self.assertEqual(self.row("Journal refresh BM_LoginsPageRefresh"), ("< 0.5 s", "40 ms", "met"))

    def test_alarm_page_is_timed_over_its_100000_alarms(self):
        for start, cells in (
                ("Journal refresh BM_AlarmsPageRefresh/whole_period",
                 ("< 0.5 s at 100 000 alarms, 500 rows", "35 ms, 500 rows of 100000 in the journal", "met")),
                ("Journal refresh BM_AlarmsPageRefresh/empty_period",
                 ("< 0.5 s at 100 000 alarms, 0 rows", "30 ms, 0 rows of 100000 in the journal", "met"))):
            with self.subTest(start):
                self.assertEqual(self.row(start), cells)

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
