#!/usr/bin/env python3
"""Writes the benchmarks' summary table (figure, goal, measured, verdict) as Markdown.

Usage: bench-summary.py <folder of Google Benchmark JSON files> <output .md>
The JSON files are named after their programs (audiopath_bench.json, ...). Every figure has a
goal and reads "met" or "missed"; one whose benchmark did not run, failed or did not report the
figure reads "missed" too, never "met". A figure whose far end (sipp, the probe, the GUIs) shared
a core with what it measures ("far_end_apart" 0) and that misses its goal reads "not measured":
the far end may have been what fell short (met there, it was met all the same). Only a reference
figure of the host (its name says so) has no goal and says "-". A run repeated
(--benchmark_repetitions) is read as one: a count of what was lost, refused or cut and a count of
what came up read their worst repetition, every other figure (times, rates, ratios) its median.
The runs that no figure reads are listed after the table with their times. Exits with 1 when a
goal is missed or not measured or a benchmark failed, 2 on wrong usage, else 0.
"""
import glob
import json
import os
import re
import statistics
import sys

MET, MISSED, INFO, FAILED, UNMEASURED = "met", "missed", "-", "FAIL", "not measured"
SHARED = "not measured: the far end shares a core"
UNREADABLE = "(results unreadable)"

# Counters a single bad repetition must fail: losses and refusals read their largest value, what
# came up or was kept its smallest; every other counter reads the median of the repetitions.
WORST_HIGH = re.compile(r"(.*[_ ])?(lost|late|skipped|refused|drops|silent|cut|short|unaccounted|missed|closed_by_server"
                        r"|alarm_raised|first_refresh|admitted_after_alarm)([_ ].*)?")
WORST_LOW = re.compile(r"clean|calls_up|calls_up_at_end|registered|still_connected|pings_answered|rtp_streams_seen"
                       r"|rtp_streams_open|streams|stream_seconds_min|elements|table_rows|calls_offered_after_alarm"
                       r"|far_end_apart")


class Missing(Exception):
    """A figure that cannot be measured: its run is absent, failed or lacks a counter."""

    def __init__(self, text):
        super().__init__(text)
        self.text = text


class Runs:
    """Every run of every program's JSON file; remembers which runs a figure read."""

    def __init__(self, folder):
        self.runs = []
        self.used = set()
        for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
            program = os.path.splitext(os.path.basename(path))[0]
            try:
                with open(path, encoding="utf-8") as f:
                    data = json.load(f)
            except (OSError, ValueError) as e:
                # A program that died mid-run leaves a cut file: its figures must not vanish quietly.
                self.runs.append((program, UNREADABLE, {"error_occurred": True,
                                                                     "error_message": str(e)}))
                continue
            for b in data.get("benchmarks", []):
                if b.get("run_type", "iteration") == "iteration":
                    self.runs.append((program, b.get("name", ""), b))

    def all(self, program, pattern):
        """The runs of the program whose name matches the pattern, in file order."""
        rx = re.compile(pattern)
        found = [(n, b) for p, n, b in self.runs if p == program and rx.fullmatch(n)]
        for n, _ in found:
            self.used.add((program, n))
        return found

    def one(self, program, pattern):
        """The run the figure reads, its repetitions merged; Missing when it is absent or failed."""
        found = self.all(program, pattern)
        if not found:
            broken = [b for p, n, b in self.runs if p == program and n == UNREADABLE]
            if broken:
                self.used.add((program, UNREADABLE))
                raise Missing("failed: %s" % broken[0]["error_message"])
            raise Missing("not run")
        repetitions = [b for n, b in found if n == found[0][0]]
        for b in repetitions:
            if b.get("error_occurred"):
                raise Missing("failed: %s" % b.get("error_message", ""))
        return merged(repetitions)

    def unused(self):
        return [(p, n, b) for p, n, b in self.runs if (p, n) not in self.used]


def merged(repetitions):
    """One run from its repetitions: each counter's worst value or median (see WORST_HIGH)."""
    if len(repetitions) == 1:
        return repetitions[0]
    out = dict(repetitions[0])
    for key, first in repetitions[0].items():
        values = [b[key] for b in repetitions if key in b]
        if key in ("repetition_index", "family_index", "per_family_instance_index") or len(values) != len(repetitions) \
                or isinstance(first, bool) or not all(isinstance(v, (int, float)) for v in values):
            continue
        if WORST_LOW.fullmatch(key):
            out[key] = min(values)
        elif WORST_HIGH.fullmatch(key):
            out[key] = max(values)
        else:
            out[key] = statistics.median(values)
    out["repetitions"] = len(repetitions)
    return out


def run(prefix):
    """A run by its name up to the options Google Benchmark appends (/iterations:1, /real_time)."""
    return re.escape(prefix) + r"(/(iterations|repeats|real_time|manual_time|threads|min_time).*)?"


def counter(b, name):
    if name not in b:
        raise Missing("not reported (%s)" % name)
    return b[name]


def number(value):
    if isinstance(value, float):
        if value != value:
            return "nan"
        if value != 0 and abs(value) < 0.001:
            return "%.3g" % value
        return ("%.3f" % value).rstrip("0").rstrip(".") if abs(value) < 1000 else "%.0f" % value
    return str(value)


SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def seconds(b, key="real_time"):
    """The wall (or CPU) time of one iteration in seconds."""
    return counter(b, key) * SECONDS_PER_UNIT[b.get("time_unit", "ns")]


def duration(b):
    t = seconds(b)
    for unit, scale in (("s", 1.0), ("ms", 1e-3), ("us", 1e-6)):
        if t >= scale:
            return "%s %s" % (number(t / scale), unit)
    return "%s ns" % number(t * 1e9)


def expected(found, names):
    """The names of the runs found, each once (repetitions share a name), and after them those of
    the runs named that are missing."""
    out = list(dict.fromkeys(n for n, _ in found))
    out += [n for n in names if not any(re.fullmatch(run(n), f) for f in out)]
    return out


def row(figure, goal, measure):
    """One figure: measure() gives (measured text, passed), passed None for no goal, or (measured
    text, passed, shared) where shared says the far end shared a core: a miss there is no
    measure of the program."""
    try:
        text, passed, *shared = measure()
    except Missing as m:
        return (figure, goal, m.text, MISSED if goal != "-" else (FAILED if m.text.startswith("failed") else INFO))
    except (KeyError, TypeError, ValueError, ZeroDivisionError) as e:
        # A counter of another type or meaning than the figure reads: the row says so, the table stays.
        return (figure, goal, "not readable: %r" % e, MISSED if goal != "-" else FAILED)
    if passed is None:
        return (figure, goal, text, INFO)
    if not passed and shared and shared[0]:
        return (figure, goal, "%s; %s" % (SHARED, text), UNMEASURED)
    return (figure, goal, text, MET if passed else MISSED)


def shares_core(b):
    """The far end (sipp, the probe, the GUIs) had no cores apart from the program's; a run
    that does not say had them."""
    return b.get("far_end_apart", 1) == 0


def value(runs, program, name, key, unit, check):
    """A figure that is one counter of one run, checked by check (None: no goal)."""
    def measure():
        b = runs.one(program, name)
        v = counter(b, key)
        return number(v) + unit, (None if check is None else bool(check(v))), shares_core(b)
    return measure


# The level up to which every level of calls through the real program must be clean.
CLEAN_CALLS = 1000


def figures(runs):
    out = []

    def add(figure, goal, measure):
        out.append(row(figure, goal, measure))

    def simple(figure, program, name, key, goal, check, unit=""):
        add(figure, goal, value(runs, program, name, key, unit, check))

    # The audio path through the real program, RTP radio to RTP radio, two minutes each.
    for name, what in ((run("BM_AudioPath/seconds:120/busy:0"), "120 s stream, quiet host"),
                       (run("BM_AudioPath/seconds:120/busy:1"), "120 s stream, a CPU hog on every core")):
        simple("Audio path, %s: median latency" % what, "audiopath_bench", name, "latency_median_ms",
               "<= 25 ms", lambda v: v <= 25, " ms")
        simple("Audio path, %s: p99 latency" % what, "audiopath_bench", name, "latency_p99_ms",
               "<= 30 ms", lambda v: v <= 30, " ms")
        simple("Audio path, %s: packets lost" % what, "audiopath_bench", name, "packets_lost",
               "0", lambda v: v == 0)
    simple("Audio path, 120 s stream: last second's median minus the first's", "audiopath_bench",
           run("BM_AudioPath/seconds:120/busy:0"), "last_minus_first_median_ms", "within 5 ms",
           lambda v: abs(v) <= 5, " ms")

    for name, what in ((run("BM_PttLatencyEd137Radio"), "ED-137 radio session"),
                       (run("BM_PttLatencyGatewayRadio"), "gateway radio")):
        def ptt(name=name):
            b = runs.one("audiopath_bench", name)
            median, missed = counter(b, "ptt_latency_median_ms"), counter(b, "ptt_edges_missed")
            return ("%s ms (max %s ms), %s edges unheard" % (number(median), number(b.get("ptt_latency_max_ms", "-")),
                                                             number(missed)), median < 0.5 and missed == 0,
                    shares_core(b))
        add("PTT on/off to the first RTP packet carrying it, %s: median, every edge heard" % what,
            "< 0.5 ms, 0 unheard", ptt)

    simple("Idle server (no channel in use): CPU", "audiopath_bench", run("BM_IdleServerCpu"),
           "cpu_percent_of_core", "0 % of a core (< 0.5 %)", lambda v: v < 0.5, " %")

    simple("Mixer step, quiet host: p99 deviation from 8 ms", "audiopath_bench", run("BM_MixerTick/busy:0"),
           "period_dev_p99_ms", "<= 1 ms", lambda v: v <= 1, " ms")
    simple("Mixer step, quiet host: skipped steps", "audiopath_bench", run("BM_MixerTick/busy:0"),
           "skipped_steps", "0", lambda v: v == 0)
    simple("Reference figure of the host: a bare real-time sleep loop beside the mixer, p99 deviation",
           "audiopath_bench", run("BM_MixerTick/busy:0"), "baseline_dev_p99_ms", "-", None, " ms")
    # The mixer thread runs at real-time priority: busy cores may delay a step, never by a step.
    simple("Mixer step, every core busy: p99 deviation from 8 ms", "audiopath_bench", run("BM_MixerTick/busy:1"),
           "period_dev_p99_ms", "<= 2 ms", lambda v: v <= 2, " ms")
    simple("Mixer step, every core busy: skipped steps", "audiopath_bench", run("BM_MixerTick/busy:1"),
           "skipped_steps", "0", lambda v: v == 0)

    # Mixing with a gain decodes and encodes every sample; unity moves bytes. CPU time: the step
    # is pure computation, and a shared core stretches its wall time.
    for pairs in (16, 64, 256, 1024, 4096):
        def gain(pairs=pairs):
            unity = seconds(runs.one("mixer_bench", run("BM_PairsUnityGain/%d" % pairs)), "cpu_time")
            gained = seconds(runs.one("mixer_bench", run("BM_PairsWithGain/%d" % pairs)), "cpu_time")
            ratio = gained / unity if unity > 0 else float("inf")
            return ("%sx (%s vs %s us CPU a step)" % (number(round(ratio, 2)), number(gained * 1e6), number(unity * 1e6)),
                    ratio <= 1.5)
        add("Mixer, %d pairs: step with a gain against unity gain" % pairs, "<= 1.5x", gain)

    # Recording to RTSP recorders: every stream reaches its recorder whole.
    for name in expected(runs.all("rtsprecord_bench", r"BM_RecordingStreams/.*"),
                         ["BM_RecordingStreams/streams:300/udp:0", "BM_RecordingStreams/streams:300/udp:1"]):
        m = re.match(r"BM_RecordingStreams/streams:(\d+)/udp:(\d)", name)
        label = "%s streams %s" % (m.group(1), "by UDP" if m.group(2) == "1" else "interleaved") if m else name

        def recording(name=name):
            b = runs.one("rtsprecord_bench", re.escape(name))
            streams, seen = counter(b, "streams"), counter(b, "rtp_streams_seen")
            length, shortest = counter(b, "stream_length_s"), counter(b, "stream_seconds_min")
            lost = counter(b, "rtp_packets_lost")
            return ("%s of %s streams seen, shortest %s s of %s s, %s packets lost by sequence"
                    % (number(seen), number(streams), number(shortest), number(length), number(lost)),
                    seen == streams and shortest >= length - 1e-6 and lost == 0)
        add("RTSP recording, %s: every stream started, ran its length, lost nothing" % label,
            "all streams, full length, 0 lost", recording)

    # The collector's scanner: the poll rate at its level, nothing refused or lost above it.
    for hog, what in ((0, "idle host"), (1, "hog on half the cores")):
        def cycle(name=run("ScannerCycle/15/%d" % hog)):
            b = runs.one("snmpscanner_bench", name)
            due = b.get("due_per_s", 4000)
            polled = b["polled_per_s"] if "polled_per_s" in b else counter(b, "polled/s")
            lost, unaccounted = counter(b, "values lost"), counter(b, "unaccounted")
            return ("%s of %s due values/s polled, %s lost, %s unaccounted" % (number(polled), number(due),
                                                                             number(lost), number(unaccounted)),
                    polled >= 0.95 * due and lost == 0 and unaccounted == 0)
        add("Collector 200 x 20 at 1 s, %s: polled at their period, nothing lost" % what,
            ">= 95 % of due polled, 0 lost, 0 unaccounted", cycle)
    simple("Collector 200 x 20, four spinning threads per core: values lost", "snmpscanner_bench",
           run("ScannerCycle/15/4"), "values lost", "0", lambda v: v == 0)

    levels = []
    for name, b in runs.all("snmpscanner_bench", r"ScannerLevel/due:\d+(/.*)?"):
        levels.append((int(re.match(r"ScannerLevel/due:(\d+)", name).group(1)), name))
    for due in (4000, 16000):
        if not any(d == due for d, _ in levels):
            levels.append((due, "ScannerLevel/due:%d" % due))
    levels.sort()
    for due, name in levels:
        # At its level the collector keeps every period; above it the periods stretch, but what it
        # stores stays within a tenth of what is due. snmpd, the peer that answers every poll,
        # stands beside it.
        def level(due=due, name=name):
            b = runs.one("snmpscanner_bench", re.escape(name))
            polled, stored = counter(b, "polled_per_s"), counter(b, "stored_per_s")
            refused, lost, unaccounted = counter(b, "refused"), counter(b, "values lost"), counter(b, "unaccounted")
            target = b.get("due_per_s", due)
            text = "%s polled/s, %s stored/s of %s due, mean period %s s, %s refused, %s lost, %s unaccounted" % (
                number(polled), number(stored), number(target), number(b.get("mean_period_s", "-")), number(refused),
                number(lost), number(unaccounted))
            if "collector_cpu_percent" in b or "snmpd_cpu_percent" in b:
                text += "; the collector at %s %% of a core, snmpd (the peer) at %s %%" % (
                    number(b.get("collector_cpu_percent", "-")), number(b.get("snmpd_cpu_percent", "-")))
            clean = refused == 0 and lost == 0 and unaccounted == 0
            if due <= 4000:
                return text, clean and polled >= 0.95 * target and stored >= 0.95 * target
            return text, clean and stored >= 0.9 * target
        if due <= 4000:
            add("Collector at %d values due a second: polled and stored at their period" % due,
                ">= 95 % of due polled and stored, 0 refused, 0 lost", level)
        else:
            add("Collector at %d values due a second (above its level): stored rate against due" % due,
                "0 refused, 0 lost, stored within 10 % of due", level)

    # P1 connections of GUIs: the GUIs stand for hosts of their own, on cores apart from the
    # program's where the host has them.
    def crowd():
        b = runs.one("p1connections_bench", run("BM_RegisterManyGuis/5000"))
        registered, closed = counter(b, "registered"), counter(b, "closed_by_server")
        staying, pongs = counter(b, "still_connected"), counter(b, "pings_answered")
        took = counter(b, "register_all_s")
        return ("%s registered in %s s, %s closed by the server, %s still connected, %s pings answered"
                % (number(registered), number(took), number(closed), number(staying), number(pongs)),
                registered == 5000 and took < 0.4 and closed == 0 and staying == 5000 and pongs >= 5000,
                shares_core(b))
    add("P1 connections: 5000 GUIs registered and kept", "all 5000 registered in < 0.4 s and staying, every ping answered",
        crowd)
    for key, what, limit in (("idle_main_cpu_percent", "silent", 1), ("pinging_main_cpu_percent", "pinging every 10 s", 5)):
        def main_cpu(key=key, limit=limit):
            b = runs.one("p1connections_bench", run("BM_RegisterManyGuis/5000"))
            v = counter(b, key)
            return number(v) + " %", v < limit, shares_core(b)
        add("P1 connections, 5000 GUIs %s: the server's main thread CPU" % what, "< %d %% of a core" % limit, main_cpu)
    simple("P1 connections: 15 rounds of 1500 GUIs opened and closed, memory growth from round 2 to 15",
           "p1connections_bench", run("BM_ConnectionRounds"), "rss_growth_round2_to_last_MB", "<= 5 MB",
           lambda v: v <= 5, " MB")

    # SIP calls in one engine, beside baresip's in the same run: the INVITE until both sides
    # report the call up, with as many calls held.
    for held in (0, 50, 500):
        def setup(held=held):
            ours = runs.one("sipcalls_bench", run("CallSetupWithCallsHeld/%d" % held if held else "CallSetup"))
            peer = runs.one("sipcalls_bench",
                            run("BaresipCallSetupWithCallsHeld/%d" % held if held else "BaresipCallSetup"))
            mine, theirs = seconds(ours), seconds(peer)
            ratio = mine / theirs if theirs > 0 else float("inf")
            return ("%s ms against baresip's %s ms (%s of it)" % (
                number(round(mine * 1000, 3)), number(round(theirs * 1000, 3)), number(round(ratio, 2))), ratio <= 0.8)
        add("SIP call set-up, INVITE to both sides' media up, %s: against baresip's in the same run"
            % ("%d calls held" % held if held else "no call held"), "<= 0.8 of baresip's time", setup)

    def held():
        few = seconds(runs.one("sipcalls_bench", run("CallSetupWithCallsHeld/50")))
        many = seconds(runs.one("sipcalls_bench", run("CallSetupWithCallsHeld/500")))
        return ("%s ms with 500 held, %s ms with 50" % (number(many * 1000), number(few * 1000)), many <= 2 * few)
    add("SIP call set-up with 500 calls held against 50 held", "flat (<= 2x)", held)
    for calls in (50, 200, 500):
        def simultaneous(calls=calls):
            b = runs.one("sipcalls_bench", run("SimultaneousCallsWithRtp/%d" % calls))
            up, streams = counter(b, "calls_up"), counter(b, "rtp_streams_open")
            lost, load = counter(b, "blocks_lost"), counter(b, "cpu_load")
            return ("%s calls up, %s RTP streams open, %s blocks lost, CPU %s s per second of audio; set-up median %s ms, "
                    "p99 %s ms" % (number(up), number(streams), number(lost), number(load),
                                   number(b.get("setup_median_ms", "-")), number(b.get("setup_p99_ms", "-"))),
                    up == calls and streams == 2 * calls and lost == 0 and load < 1)
        add("SIP, %d simultaneous calls with RTP both ways" % calls,
            "all up, 2 streams each, 0 lost, one core keeps up (< 1)", simultaneous)

    # Journals and reloads of the GUIs, over 100 000 records of each journal: every page within
    # half a second whatever its filter, and showing its page of rows (a choice of terminals too
    # large once showed nothing at all). A page's first refresh in a new window is judged as its
    # steady one: the slowest first refresh of the repetitions.
    chosen = ["BM_%sPageRefresh/terminals:%d/records:%d" % (page, terminals, records)
              for page in ("EventLog", "Statistics", "CallStats", "OperatorActions") for terminals in (1000, 10000)
              for records in (1, 0)]
    # The alarm journal's page over its 100 000 alarms: the whole period shows its 500 newest, a
    # period without alarms none.
    alarms = {"BM_AlarmsPageRefresh/whole_period": 500, "BM_AlarmsPageRefresh/empty_period": 0}

    # The login and alarm pages filter by period only: their runs time every refresh alike and
    # report no first refresh of their own.
    without_first = ("BM_LoginsPageRefresh", "BM_AlarmsPageRefresh")

    def reports_first(name):
        return "PageRefresh" in name and re.sub(r"/.*", "", name) not in without_first

    def first_refresh(b, name):
        """The first refresh in seconds of a page run that reports one, else None."""
        if not reports_first(name):
            return None
        return counter(b, "first_refresh_ms") / 1000

    def times(b, first):
        return duration(b) if first is None else "steady %s, first %s ms" % (duration(b), number(round(first * 1000, 1)))

    for name in expected(runs.all("journals_bench", r".*"), ["BM_EventLogPageRefresh/0"] + chosen + list(alarms)):
        short = re.sub(r"/(iterations|real_time).*", "", name)
        if short in chosen:
            rows = 1000 if short.endswith("records:1") else 0

            def page(name=name, rows=rows):
                b = runs.one("journals_bench", re.escape(name))
                shown = counter(b, "rows")
                first = first_refresh(b, name)
                return ("%s, %s rows" % (times(b, first), number(shown)),
                        seconds(b) < 0.5 and first < 0.5 and shown == rows)
            add("Journal refresh %s" % short, "< 0.5 s, the first refresh too, %d rows" % rows, page)
            continue
        if short in alarms:
            def alarm_page(name=name, rows=alarms[short]):
                b = runs.one("journals_bench", re.escape(name))
                shown, held = counter(b, "rows"), counter(b, "table_rows")
                return ("%s, %s rows of %s in the journal" % (duration(b), number(shown), number(held)),
                        seconds(b) < 0.5 and shown == rows and held >= 100000)
            add("Journal refresh %s" % short, "< 0.5 s at 100 000 alarms, %d rows" % alarms[short], alarm_page)
            continue

        def journal(name=name):
            b = runs.one("journals_bench", re.escape(name))
            first = first_refresh(b, name)
            return times(b, first), seconds(b) < 0.5 and (first is None or first < 0.5)
        add("Journal refresh %s" % short, "< 0.5 s, the first refresh too" if reports_first(name) else "< 0.5 s", journal)

    def reload():
        b = runs.one("p3reload_bench", run("BM_FullReload"))
        elements = counter(b, "elements")
        return "%s for %s elements" % (duration(b), number(elements)), elements == 10000 and seconds(b) < 2
    add("Control GUI monitoring state, full reload of 10 000 elements", "every element loaded, < 2 s", reload)

    def panel():
        b = runs.one("panelreload_bench", run("BM_FullReload"))
        return duration(b), seconds(b) < 1
    add("Terminal GUI panel reload, 200 buttons", "< 1 s", panel)

    # The real program under many SIP calls, per level; past the clean level it must say so.
    def many(b):
        def get(key, digits=3):
            v = b.get(key)
            return "-" if v is None else number(round(v, digits) if isinstance(v, float) else v)
        return ("%s/%s calls up, to the peer: %s lost, %s late, %s s cut by the program, %s s short, %s audio s/s, "
                "%s calls silent; from the peer: %s lost, %s late; mixer load %s %% (peak %s %%), %s steps/s, %s skipped, "
                "%s audio blocks refused; "
                "%s datagrams dropped at the program's sockets; mixing commands taken in %s s; overload alarm %s "
                "(%s in the window), %s calls refused; CPU %s %% of a core (main thread %s %%), %s MB, beside sipp's %s %% "
                "for the same calls; load %s to %s" % (
                    get("calls_up_at_end"), get("calls_up"), get("to_peer_lost"), get("to_peer_late"),
                    get("audio_cut_s"), get("to_peer_short_s"), get("to_peer_audio_s_per_s"),
                    get("to_peer_silent_calls"), get("from_peer_lost"), get("from_peer_late"),
                    get("mixer_load_percent"), get("mixer_load_peak_percent"), get("mixer_steps_per_s"), get("mixer_skipped_steps"), get("mixer_refused_audio_blocks"),
                    get("server_socket_drops"), get("mixing_commands_answered_s"),
                    "raised" if b.get("overload_alarm_raised", 0) else "not raised",
                    get("overload_alarm_raised_in_window"), get("calls_refused_overload"),
                    get("server_cpu_percent", 0), get("server_main_thread_cpu_percent", 0),
                    get("server_peak_rss_mb", 0), get("peer_cpu_percent"), get("load_average_before"),
                    get("load_average_after")))

    calls = {}
    for name, b in runs.all("manycalls_bench", r"BM_ManyCalls/calls:\d+/.*"):
        calls.setdefault(int(re.match(r"BM_ManyCalls/calls:(\d+)", name).group(1)), name)
    for level in (100, 300, 500, 1000, 1500):
        calls.setdefault(level, "BM_ManyCalls/calls:%d/" % level)
    clean = {}
    shared = {}
    refusals = {}

    def far_end_late(b):
        """Why a level measured the far end rather than the program, or None when it was punctual."""
        late, lost = counter(b, "from_peer_late"), counter(b, "from_peer_lost")
        if late == 0 and lost == 0:
            return None
        return "the far end sent %s packets more than 40 ms late and lost %s: the level measured the far end" % (
            number(late), number(lost))

    for level in sorted(calls):
        def measure(level=level, name=calls[level]):
            b = runs.one("manycalls_bench", re.escape(name))
            failed = far_end_late(b)
            is_clean = counter(b, "clean") == 1 and failed is None
            clean[level] = is_clean
            shared[level] = shares_core(b)
            refused = counter(b, "calls_refused_overload")
            refusals[level] = (refused, counter(b, "calls_up"))
            # Every call let in kept its audio whole to the end, whatever was refused (and the
            # probe saw every packet to tell it).
            admitted_whole = all(counter(b, key) == 0 for key in (
                "to_peer_lost", "audio_cut_s", "to_peer_short_s", "to_peer_late", "to_peer_silent_calls",
                "from_peer_lost", "mixer_skipped_steps", "mixer_refused_audio_blocks", "server_socket_drops",
                "capture_drops")) \
                and counter(b, "calls_up_at_end") == counter(b, "calls_up")
            text = ("clean: " if is_clean else "not clean: ") + many(b)
            if failed:
                return failed + "; " + text, False, shared[level]
            return text, is_clean or (level > CLEAN_CALLS and refused >= 1 and admitted_whole), shared[level]
        if level <= CLEAN_CALLS:
            add("Real program on 2 cores, %d SIP calls both ways for 60 s: clean (nothing lost, late, cut or short, "
                "no step skipped)" % level, "clean", measure)
        else:
            add("Real program on 2 cores, %d SIP calls both ways for 60 s: clean, or new calls refused and the calls "
                "let in whole" % level,
                "clean, or new calls refused past the bound with nothing lost, late, cut or short on any call let in",
                measure)

        # The far end is no part of what is measured, but a level where it sent late measured it.
        def punctual(name=calls[level]):
            b = runs.one("manycalls_bench", re.escape(name))
            failed = far_end_late(b)
            return ("%s packets more than 40 ms late, %s lost, spread p99 %s ms (max %s ms); %s sipp processes at %s %% "
                    "of a core" % (number(counter(b, "from_peer_late")), number(counter(b, "from_peer_lost")),
                                   number(b.get("from_peer_spread_p99_ms", "-")), number(b.get("from_peer_spread_max_ms", "-")),
                                   number(b.get("peer_processes", "-")), number(b.get("peer_cpu_percent", "-")))
                    + ("; " + failed if failed else ""), failed is None, shares_core(b))
        add("Far end of the real program's %d SIP calls: sipp sent every packet on time" % level,
            "0 packets more than 40 ms late, 0 lost", punctual)

    # Beside other load on the host the program cannot keep what the load takes from it, but it
    # must not lose audio unseen: every call let in whole, or the loss told in its window (the
    # overload alarm raised in it; one raised before, perhaps cleared since, tells nothing of this
    # loss) and the calls offered after it refused.
    besides = {}
    for name, b in runs.all("manycalls_bench", r"BM_ManyCallsBesideLoad/calls:\d+/.*"):
        besides.setdefault(int(re.match(r"BM_ManyCallsBesideLoad/calls:(\d+)", name).group(1)), name)
    besides.setdefault(500, "BM_ManyCallsBesideLoad/calls:500/seconds:60")

    for level in sorted(besides):
        def beside_load(name=besides[level]):
            b = runs.one("manycalls_bench", run(name))
            failed = far_end_late(b)
            whole = all(counter(b, key) == 0 for key in (
                "to_peer_lost", "audio_cut_s", "to_peer_short_s", "to_peer_late", "to_peer_silent_calls",
                "mixer_skipped_steps", "mixer_refused_audio_blocks", "server_socket_drops")) \
                and counter(b, "calls_up_at_end") == counter(b, "calls_up")
            if whole:
                told, how = False, "every call let in whole: "
            else:
                raised = counter(b, "overload_alarm_raised_in_window")
                offered, admitted = counter(b, "calls_offered_after_alarm"), counter(b, "calls_admitted_after_alarm")
                told = raised >= 1 and offered >= 1 and admitted == 0
                if told:
                    how = "loss told by the alarm raised in its window, the %s calls offered after it refused: " % (
                        number(offered))
                elif raised >= 1:
                    how = ("loss untold: the alarm raised in its window, but %s of the %s calls offered after it let in: "
                           % (number(admitted), number(offered)))
                elif counter(b, "overload_alarm_raised") >= 1:
                    how = "loss untold: no alarm raised in its window (one raised before it tells nothing of it): "
                else:
                    how = "loss untold: "
            text = how + many(b)
            if failed:
                return failed + "; " + text, False, shares_core(b)
            if counter(b, "capture_drops") != 0:
                return "the probe dropped %s packets: the level measured the probe; %s" % (
                    number(counter(b, "capture_drops")), text), False, shares_core(b)
            return text, whole or told, shares_core(b)
        add("Real program on 2 cores beside other load on every core, %d SIP calls both ways for 60 s: no audio lost "
            "unseen" % level,
            "every call let in whole, or the loss told in its window (the overload alarm raised in it) and the calls "
            "after it refused", beside_load)

    def largest():
        if not clean:
            raise Missing("not run")
        best = 0
        stopped = False
        for level in sorted(calls):
            if not clean.get(level):
                stopped = shared.get(level, False)
                break
            best = level
        refused = ["%d offered: %s let in, %s refused" % (level, number(up), number(count))
                   for level, (count, up) in sorted(refusals.items()) if count]
        return (("%d calls" % best if best else "none clean") + ("; above it " + ", ".join(refused) if refused else ""),
                best >= CLEAN_CALLS, stopped)
    add("Real program on 2 cores: the largest level clean with every level below it, and the calls refused above it",
        ">= %d calls" % CLEAN_CALLS, largest)
    return out


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    runs = Runs(sys.argv[1])
    table = figures(runs)
    lines = ["# Benchmark summary", "", "| Figure | Goal | Measured | Verdict |", "|---|---|---|---|"]
    lines += ["| %s |" % " | ".join(cells) for cells in table]
    others = runs.unused()
    failed = 0
    if others:
        lines += ["", "Runs without a goal of their own:", "", "| Program | Run | Measured | Verdict |", "|---|---|---|---|"]
        for program, name, b in others:
            if b.get("error_occurred"):
                failed += 1
                lines.append("| %s | %s | failed: %s | %s |" % (program, name, b.get("error_message", ""), FAILED))
                continue
            shown = ", ".join("%s %s" % (k, number(v)) for k, v in sorted(b.items())
                              if isinstance(v, (int, float)) and k not in (
                                  "real_time", "cpu_time", "iterations", "repetitions", "repetition_index",
                                  "threads", "family_index", "per_family_instance_index"))
            try:
                measured = duration(b)
            except Missing:
                measured = "-"
            lines.append("| %s | %s | %s%s | - |" % (program, name, measured, "; " + shown if shown else ""))
    missed = sum(1 for cells in table if cells[3] == MISSED)
    unmeasured = sum(1 for cells in table if cells[3] == UNMEASURED)
    failed += sum(1 for cells in table if cells[3] == FAILED)
    lines += ["", "%d of %d goals met, %d missed, %d not measured (the far end shared a core); %d runs without a "
              "goal failed." % (sum(1 for cells in table if cells[3] == MET), sum(1 for cells in table if cells[1] != "-"),
                               missed, unmeasured, failed)]
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    return 1 if missed or unmeasured or failed else 0


if __name__ == "__main__":
    sys.exit(main())
