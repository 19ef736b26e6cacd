#!/usr/bin/env python3
"""Writes the benchmarks' summary table (figure, goal, measured, verdict) as Markdown.

Usage: bench-summary.py <folder of Google Benchmark JSON files> <output .md>
A figure whose benchmark did not run (or has not been written yet) says so.
"""
import glob
import json
import os
import re
import sys


def load(folder):
    runs = {}
    for path in sorted(glob.glob(os.path.join(folder, "*.json"))):
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError):
            continue
        program = os.path.splitext(os.path.basename(path))[0]
        for b in data.get("benchmarks", []):
            runs[(program, b.get("name", ""))] = b
    return runs


def find(runs, program, name):
    pattern = re.compile(name)
    for (p, n), b in runs.items():
        if p == program and pattern.fullmatch(n):
            return b
    return None


def number(value):
    if isinstance(value, float):
        return ("%.3f" % value).rstrip("0").rstrip(".") if abs(value) < 1000 else "%.0f" % value
    return str(value)


# figure, program, benchmark name (regex), what is measured, goal text, check (None: no goal)
FIGURES = [
    ("Audio path, 120 s stream: median latency", "audiopath_bench", r"BM_AudioPath/seconds:120/busy:0.*",
     lambda b: b["latency_median_ms"], "<= 28 ms", lambda v: v <= 28),
    ("Audio path, 120 s stream: last second's median minus the first's", "audiopath_bench",
     r"BM_AudioPath/seconds:120/busy:0.*", lambda b: b["last_minus_first_median_ms"], "within 5 ms",
     lambda v: abs(v) <= 5),
    ("Audio path, 120 s stream: packets lost", "audiopath_bench", r"BM_AudioPath/seconds:120/busy:0.*",
     lambda b: b["packets_lost"], "0", lambda v: v == 0),
    ("Audio path, every core busy: median latency", "audiopath_bench", r"BM_AudioPath/seconds:30/busy:1.*",
     lambda b: b["latency_median_ms"], "<= 28 ms", lambda v: v <= 28),
    ("Mixer step, quiet host: p99 deviation from 8 ms", "audiopath_bench", r"BM_MixerTick/busy:0.*",
     lambda b: b["period_dev_p99_ms"], "<= 1 ms", lambda v: v <= 1),
    ("Bare real-time sleep loop beside it (the host's share): p99 deviation", "audiopath_bench",
     r"BM_MixerTick/busy:0.*", lambda b: b["baseline_dev_p99_ms"], "-", None),
    ("Mixer step, quiet host: skipped steps", "audiopath_bench", r"BM_MixerTick/busy:0.*",
     lambda b: b["skipped_steps"], "0", lambda v: v == 0),
    ("RTSP recording, 300 streams interleaved: RTP packets lost by sequence", "rtsprecord_bench",
     r"BM_RecordingStreams/streams:300/udp:0.*", lambda b: b["rtp_packets_lost"], "0", lambda v: v == 0),
    ("RTSP recording, 300 streams by UDP: RTP packets lost by sequence", "rtsprecord_bench",
     r"BM_RecordingStreams/streams:300/udp:1.*", lambda b: b["rtp_packets_lost"], "0", lambda v: v == 0),
    ("Collector 200 x 20, hog on half the cores: values lost", "snmpscanner_bench", r"ScannerCycle/15/1.*",
     lambda b: b["values lost"], "0", lambda v: v == 0),
    ("Collector 200 x 20, hog on half the cores: polled values neither stored nor counted", "snmpscanner_bench",
     r"ScannerCycle/15/1.*", lambda b: b["unaccounted"], "0", lambda v: v == 0),
    ("Collector 200 x 20, four spinning threads per core: values lost", "snmpscanner_bench",
     r"ScannerCycle/15/4.*", lambda b: b["values lost"], "-", None),
    ("PTT on/off to the first RTP packet carrying it, ED-137 radio session: median", "audiopath_bench",
     r"BM_PttLatencyEd137Radio.*", lambda b: b["ptt_latency_median_ms"], "< 1 ms", lambda v: v < 1),
    ("PTT on/off to the first RTP packet carrying it, gateway radio: median", "audiopath_bench",
     r"BM_PttLatencyGatewayRadio.*", lambda b: b["ptt_latency_median_ms"], "< 1 ms", lambda v: v < 1),
    ("Journal page refresh (event log, 100 000 rows)", "journals_bench", r"BM_EventLogPageRefresh/0.*",
     lambda b: "%s %s" % (number(b["real_time"]), b.get("time_unit", "")), "-", None),
    ("P1 connections: 5000 GUIs registered", "p1connections_bench", r".*",
     lambda b: b["register_all_s"], "-", None),
]



def calls(b):
    """A level of manycalls_bench: what the peer received, the mixer, the program's cost, the load."""
    text = ("%d/%d calls up, %s refused for overload; to the peer: %s lost (%s s of audio short, %s s cut by the "
            "program), %s s of audio a second, %s late, %s calls silent; from the peer: %s lost, %s late; "
            "mixer %s steps/s, %s skipped, %s audio blocks refused, load %s %%, %s overload alarms; "
            "%s datagrams dropped at the program's sockets; "
            "mixing commands taken in %s s; CPU %s %% of a core (main thread %s %%), %s MB; load %s-%s" % (
                b["calls_up_at_end"], b["calls_up"], number(b.get("calls_refused_overload", "-")),
                number(b["to_peer_lost"]), number(b.get("to_peer_short_s", "-")), number(b.get("audio_cut_s", "-")),
                number(b.get("to_peer_audio_s_per_s", "-")), number(b["to_peer_late"]),
                number(b["to_peer_silent_calls"]),
                number(b["from_peer_lost"]), number(b["from_peer_late"]), number(b["mixer_steps_per_s"]),
                number(b["mixer_skipped_steps"]), number(b["mixer_refused_audio_blocks"]),
                number(b.get("mixer_load_percent", "-")), number(b.get("overload_alarm_raised", "-")),
                number(b.get("server_socket_drops", "-")), number(b.get("mixing_commands_answered_s", "-")),
                number(round(b["server_cpu_percent"])), number(round(b.get("server_main_thread_cpu_percent", 0))),
                number(round(b["server_peak_rss_mb"])), number(b["load_average_before"]),
                number(b["load_average_after"])))
    return text, b["clean"] == 1


for level in (100, 300, 500, 700, 850, 1000, 1500):
    FIGURES.append(("Real program on 2 cores, %d SIP calls both ways for 60 s: clean (0 lost, cut or short, 0 late, "
                    "0 skipped steps, 0 audio refused, 0 refused, no overload alarm)"
                    % level, "manycalls_bench", r"BM_ManyCalls/calls:%d/.*" % level, calls,
                    "clean" if level <= 500 else "-", None if level > 500 else True))

NOT_WRITTEN = []


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    runs = load(sys.argv[1])
    lines = ["# Benchmark summary", "", "| Figure | Goal | Measured | Verdict |", "|---|---|---|---|"]
    for figure, program, name, measure, goal, check in FIGURES:
        b = find(runs, program, name)
        if b is None:
            lines.append("| %s | %s | not run | - |" % (figure, goal))
            continue
        if b.get("error_occurred"):
            lines.append("| %s | %s | failed: %s | FAIL |" % (figure, goal, b.get("error_message", "")))
            continue
        try:
            value = measure(b)
        except KeyError:
            lines.append("| %s | %s | not reported | - |" % (figure, goal))
            continue
        if isinstance(value, tuple):
            # A text of several figures and whether it meets the goal.
            value, passed = value
            verdict = "-" if check is None else ("met" if passed else "MISSED")
            lines.append("| %s | %s | %s | %s |" % (figure, goal, value, verdict))
            continue
        verdict = "-" if check is None or isinstance(value, str) else ("met" if check(value) else "MISSED")
        unit = " ms" if not isinstance(value, str) and (" ms" in goal or figure.endswith("deviation")) else ""
        lines.append("| %s | %s | %s%s | %s |" % (figure, goal, number(value), unit, verdict))
    for figure, goal in NOT_WRITTEN:
        lines.append("| %s | %s | no benchmark yet | - |" % (figure, goal))
    with open(sys.argv[2], "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))
    return 0


if __name__ == "__main__":
    sys.exit(main())
