#!/usr/bin/env python3
"""Whole-program figures of the window and the drawing threads, each run a fresh process:

- peak memory (the child's getrusage ru_maxrss) of a stored run at 1, 4 and 8 drawing threads,
  headless and with the window (SDL's dummy video driver: the picture is composed for the window
  and handed to SDL, which shows it nowhere);
- the window's cost per tick over headless, one drawing thread: wall and CPU seconds of both runs;
- the drawing threads against one thread: wall seconds of the same run at each thread count, the
  drawing adapting to the machine's load (the program's way) and with --gs-steady (the workers
  always draw);
- a paced window run (--window, realtime, --pace-report) on two cores: the game time of its
  slowest wall-clock second, in fields of 20 ms (50 when it kept pace).

Run it from the source tree after a release build:
    bench/display/figures.py --build build/release [--script data/scripts/Career.txt]
    bench/display/figures.py --only threads --script data/scripts/NewCareer.txt --frames 2000 \
        --threads 1,4 --threads-cpus 4-7 --repeat 5
It prints one line per run; the machine's load (os.getloadavg) is printed first and last.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time


def frames_of(script):
    with open(script) as f:
        for line in f:
            m = re.match(r"#\s*frames:\s*(\d+)", line)
            if m:
                return int(m.group(1))
    return 0


def run(program, disc, script, frames, threads, window=False, steady=False, paced=False, cpus=None):
    card = tempfile.mkdtemp(prefix="kv_figures_card_")
    out = tempfile.mkdtemp(prefix="kv_figures_out_")
    args = [program, "--disc", disc, "--out", out, "--card", card, "--input", script, "--gs-threads", str(threads)]
    if frames:
        args += ["--frames", str(frames)]
    env = dict(os.environ)
    if window:
        env["SDL_VIDEODRIVER"] = "dummy"
        env["SDL_AUDIODRIVER"] = "dummy"
        args += ["--window"] + ([] if paced else ["--no-realtime"])
    if paced:
        args += ["--pace-report"]
    if steady:
        args += ["--gs-steady"]
    if cpus:
        args = ["taskset", "-c", cpus] + args
    start = time.monotonic()
    child = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env, text=True)
    stderr_lines = []
    # wait4 gives this child's own resource use, its peak memory among it.
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    stderr_lines = child.stderr.read().splitlines()
    child.stderr.close()
    shutil.rmtree(card, ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)
    pace = next((l for l in stderr_lines if "paced" in l), "")
    return {
        "status": os.waitstatus_to_exitcode(status),
        "wall": wall,
        "cpu": usage.ru_utime + usage.ru_stime,
        "rss_mib": usage.ru_maxrss / 1024.0,
        "pace": pace.replace("kestrava: ", ""),
    }


def show(label, r, ticks):
    per_tick = f", {1000 * r['wall'] / ticks:.3f} ms wall/tick, {1000 * r['cpu'] / ticks:.3f} ms CPU/tick" if ticks else ""
    print(f"{label:44s} exit {r['status']}, wall {r['wall']:.1f} s, CPU {r['cpu']:.1f} s, peak {r['rss_mib']:.1f} MiB"
          f"{per_tick}{(', ' + r['pace']) if r['pace'] else ''}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--script", default="data/scripts/Career.txt")
    parser.add_argument("--paced-script", default="data/scripts/MainMenuStuntDriven.txt")
    parser.add_argument("--paced-frames", type=int, default=3000)
    parser.add_argument("--threads", default="1,4,8")
    parser.add_argument("--only", default="memory,window,threads,paced")
    parser.add_argument("--frames", type=int, default=0,
                        help="ticks to play (default: the script's '# frames:' line; NewCareer.txt needs 2000)")
    parser.add_argument("--threads-cpus", default=None,
                        help="cores for the thread-count runs, as taskset takes them (e.g. 4-7)")
    parser.add_argument("--repeat", type=int, default=1,
                        help="thread-count runs of each kind, taken in turn (the load moves from run to run)")
    a = parser.parse_args()
    program = os.path.join(a.build, "app", "kestrava")
    disc = os.path.join(a.build, "disc")
    frames = a.frames or frames_of(a.script)
    if frames <= 0:
        # Without --frames the game plays on after the script, for good.
        print(f"{a.script} has no '# frames:' line: give --frames", file=sys.stderr)
        return 2
    threads = [int(t) for t in a.threads.split(",")]
    only = set(a.only.split(","))
    print(f"load {os.getloadavg()}, {os.cpu_count()} cores, {a.script}: {frames} ticks", flush=True)
    if "memory" in only:
        for window in (False, True):
            for n in threads:
                show(f"{'window' if window else 'headless'}, {n} thread(s)", run(program, disc, a.script, frames, n, window), frames)
    if "window" in only:
        for window in (False, True):
            show(f"{'window' if window else 'headless'}, 1 thread", run(program, disc, a.script, frames, 1, window), frames)
    if "threads" in only:
        for _ in range(a.repeat):
            for n in threads:
                show(f"headless, {n} thread(s), adapting", run(program, disc, a.script, frames, n, cpus=a.threads_cpus), frames)
                if n > 1:
                    show(f"headless, {n} thread(s), --gs-steady",
                         run(program, disc, a.script, frames, n, steady=True, cpus=a.threads_cpus), frames)
    if "paced" in only:
        show("paced window, 1 thread, cores 0-1",
             run(program, disc, a.paced_script, a.paced_frames, 1, window=True, paced=True, cpus="0,1"), 0)
    print(f"load {os.getloadavg()}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
