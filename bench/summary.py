#!/usr/bin/env python3
"""Puts the runs bench/run made of one program, per provider, side by side.

usage: summary.py frames|reaction|seen OUTPUT...

Each OUTPUT file is one run, named CELL.PROVIDER.PASS (PROVIDER may be "classic", "layer", either
with the name of bench/compare's build, e.g. "layer-1a2b3c4", or for seen a build, e.g. "this").
Ratios are taken within a run and then their median over the runs, so that a change in the
machine's load between runs touches numerator and denominator alike.
"""
import collections
import os
import re
import statistics
import sys


def median(values):
    return statistics.median(values) if values else float("nan")


def runs(paths):
    """(cell, provider) -> list of run texts, in pass order."""
    found = collections.defaultdict(list)
    for path in sorted(paths, key=lambda p: int(p.rsplit(".", 1)[1])):
        cell, provider, _ = os.path.basename(path).rsplit(".", 2)
        with open(path, errors="replace") as text:
            found[(cell, provider)].append(text.read())
    return found


FRAME_ROW = re.compile(r"^(floor\+poll|floor|grazing|worst|score|runTrial|series|start-up)\s+"
                       r"([\d.]+)\s+([\d.]+)\s+([\d.]+)\s+([\d.]+)", re.M)


STARTUP = re.compile(r"SDL, mixer and video mode ([\d.]+); Game construction ([\d.]+);.*"
                     r"CPU time of the game's thread ([\d.]+)")


def frames(paths):
    table = runs(paths)
    cells = []
    for cell, _ in table:
        if cell not in cells:
            cells.append(cell)
    for cell in cells:
        providers = [p for c, p in table if c == cell]
        rows = collections.OrderedDict()  # frame -> provider -> [(median µs, × floor)] per run
        for provider in providers:
            for text in table[(cell, provider)]:
                for name, med, _, _, ratio in FRAME_ROW.findall(text):
                    rows.setdefault(name, {}).setdefault(provider, []).append(
                        (float(med), float(ratio)))
        counts = "/".join(str(len(table[(cell, p)])) for p in providers)
        print(f"-- {cell}, {counts} runs: median of the runs' medians; × floor: median of the "
              "runs' ratios [lowest-highest]")
        print(f"   {'frame':11s}" + "".join(f"  {p + ' µs':>17s} {'× floor':18s}" for p in providers))
        for name, by_provider in rows.items():
            line = f"   {name:11s}"
            for provider in providers:
                values = by_provider.get(provider, [])
                if not values:
                    line += f"  {'-':>17s} {'':18s}"
                    continue
                us = median([v[0] for v in values])
                ratios = [v[1] for v in values]
                if name == "start-up":
                    line += f"  {us / 1000:14.1f} ms {'':18s}"
                else:
                    ratio = f"{median(ratios):.2f} [{min(ratios):.2f}-{max(ratios):.2f}]"
                    line += f"  {us:17.1f} {ratio:18s}"
            print(line.rstrip())
        for provider in providers:
            splits = [m.groups() for text in table[(cell, provider)] for m in STARTUP.finditer(text)]
            if splits:
                sdl, game, cpu = (median([float(v[k]) for v in splits]) for k in range(3))
                print(f"   start-up on {provider}, medians of the runs' medians: SDL, mixer and "
                      f"video mode {sdl:.1f} ms, Game construction {game:.1f} ms, CPU {cpu:.1f} ms")


REACTION = {
    "all": re.compile(r"bias \(mean\) ([-+\d.]+) ms, spread \(sd\) ([\d.]+)"),
    "calm": re.compile(r"over [\d.]+ ms: (\d+), bias ([-+\d.]+) ms, sd ([\d.]+)"),
    "one side": re.compile(r"one side:\s+(\d+) trials, bias ([-+\d.]+) ms, sd ([\d.]+)"),
    "frame": re.compile(r"frame during trials: median ([\d.]+) ms"),
    "lost": re.compile(r"lost: (\d+)"),
}


def reaction(paths):
    table = runs(paths)
    for (cell, provider), texts in table.items():
        print(f"-- {cell}, {provider}: per run")
        for text in texts:
            parts = []
            for key, pattern in REACTION.items():
                m = pattern.search(text)
                if m:
                    parts.append(f"{key} {'/'.join(m.groups())}")
            print("     " + "; ".join(parts))


SEEN_RUN = {
    "pictures": re.compile(r"pictures shown ([\d.]+)"),
    "frames": re.compile(r"frames drawn ([\d.]+)"),
}
SEEN_TRIAL = re.compile(r"^seen trial: error ([-+\d.]+) true [\d.]+ window ([\d.]+) server "
                        r"([-\d.]+) taken ([-\d.]+) after-flip ([-+\d.]+) poll-gap ([\d.]+)",
                        re.M)
SEEN_LOST = re.compile(r"lost: (\d+)")


def seen(paths):
    """What the player sees: per cell and build, the trials of all its runs pooled (the builds
    took turns run by run). Held up: the observer's onset known only to more than 1 ms, or the
    game's loop stalled between the sheep and the press for over three times its usual longest
    wait (the machine's other work, not the game)."""
    table = runs(paths)
    cells = []
    for cell, _ in table:
        if cell not in cells:
            cells.append(cell)
    for cell in cells:
        print(f"-- {cell}: all runs' trials pooled; means, except the medians of error and gap")
        print(f"   {'build':14s} {'runs':>4s} {'n/lost':>7s} {'bias':>7s} {'spread':>7s} "
              f"{'median':>7s} {'not held up: n, bias, spread':29s} {'key→taken':>9s} "
              f"{'key→server':>10s} {'after flip':>10s} {'poll gap':>8s} {'pictures/s':>10s} "
              f"{'frames/s':>9s}")
        for build in [b for c, b in table if c == cell]:
            texts = table[(cell, build)]
            trials = [tuple(float(v) for v in m) for t in texts for m in SEEN_TRIAL.findall(t)]
            lost = sum(int(m.group(1)) for m in (SEEN_LOST.search(t) for t in texts) if m)
            if not trials:
                print(f"   {build:14s} {len(texts):4d}  no trials")
                continue
            error = [t[0] for t in trials]
            gap = median([t[5] for t in trials])
            calm = [t[0] for t in trials if t[1] <= 1.0 and t[5] <= 3 * gap]
            sd = statistics.stdev(error) if len(error) > 1 else float("nan")
            calm_sd = statistics.stdev(calm) if len(calm) > 1 else float("nan")
            calm_mean = statistics.mean(calm) if calm else float("nan")
            served = [t[2] for t in trials if t[2] >= 0]
            rates = {k: median([float(m.group(1)) for m in (p.search(t) for t in texts) if m])
                     for k, p in SEEN_RUN.items()}
            print(f"   {build:14s} {len(texts):4d} {f'{len(trials)}/{lost}':>7s} "
                  f"{statistics.mean(error):+7.2f} {sd:7.2f} {median(error):+7.2f} "
                  f"{f'{len(calm)}, {calm_mean:+.2f}, {calm_sd:.2f}':29s} "
                  f"{statistics.mean(t[3] for t in trials):9.2f} "
                  f"{statistics.mean(served) if served else float('nan'):10.2f} "
                  f"{statistics.mean(t[4] for t in trials):+10.2f} {gap:8.2f} "
                  f"{rates['pictures']:10.1f} {rates['frames']:9.0f}")


if __name__ == "__main__":
    {"frames": frames, "reaction": reaction, "seen": seen}[sys.argv[1]](sys.argv[2:])
