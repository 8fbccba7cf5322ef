#!/usr/bin/env python3
"""Puts the runs bench/run made of one program, per provider, side by side.

usage: summary.py frames|reaction|seen OUTPUT...

Each OUTPUT file is one run, named CELL.PROVIDER.PASS (PROVIDER may be "classic", "layer" or a
build, e.g. "layer-before"). Ratios are taken within a run and then their median over the runs, so
that a change in the machine's load between runs touches numerator and denominator alike.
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


SEEN = {
    "bias": re.compile(r"bias \(mean\) ([-+\d.]+) ms"),
    "sd": re.compile(r"spread \(sd\) ([\d.]+) ms"),
    "taken": re.compile(r"key sent to press taken by the game: mean ([\d.]+)"),
    "server": re.compile(r"key sent to the server's key event \(seen by the observer\): mean ([\d.]+)"),
    "after flip": re.compile(r"after the game's flip of it returned: mean ([-+\d.]+)"),
    "pictures": re.compile(r"pictures shown ([\d.]+)"),
    "frames": re.compile(r"frames drawn ([\d.]+)"),
}
SEEN_COUNT = re.compile(r"trials measured: (\d+) .*lost: (\d+)")


def seen(paths):
    """What the player sees: per cell and build, the median over the runs of each run's figure,
    with the lowest and highest run for bias and spread."""
    table = runs(paths)
    cells = []
    for cell, _ in table:
        if cell not in cells:
            cells.append(cell)
    for cell in cells:
        builds = [b for c, b in table if c == cell]
        print(f"-- {cell}: median of the runs [lowest-highest]; key→taken, key→server (the "
              "server's part of it), picture after flip: medians of the runs' means")
        print(f"   {'build':14s} {'trials/lost':>11s}  {'bias ms':22s} {'spread ms':20s} "
              f"{'key→taken':>9s} {'key→server':>10s} {'after flip':>10s} {'pictures/s':>10s} "
              f"{'frames/s':>9s}")
        for build in builds:
            texts = table[(cell, build)]
            values = {k: [float(m.group(1)) for m in (p.search(t) for t in texts) if m]
                      for k, p in SEEN.items()}
            counts = [SEEN_COUNT.search(t) for t in texts]
            measured = sum(int(m.group(1)) for m in counts if m)
            lost = sum(int(m.group(2)) for m in counts if m)

            def spread(key, signed):
                v = values[key]
                if not v:
                    return "-"
                f = "{:+.2f}" if signed else "{:.2f}"
                return (f.format(median(v)) + " [" + f.format(min(v)) + " to " +
                        f.format(max(v)) + "]")

            print(f"   {build:14s} {f'{measured}/{lost}':>11s}  {spread('bias', True):22s} "
                  f"{spread('sd', False):20s} {median(values['taken']):9.2f} "
                  f"{median(values['server']):10.2f} {median(values['after flip']):+10.2f} "
                  f"{median(values['pictures']):10.1f} {median(values['frames']):9.0f}")


if __name__ == "__main__":
    {"frames": frames, "reaction": reaction, "seen": seen}[sys.argv[1]](sys.argv[2:])
