#!/usr/bin/env python3
"""The wide sweeps of the level check and the campaign check: the same test
program as CI, with more seeds and paces, in a few processes at once, and the
tables docs/balance.md shows.

    sweep.py levels   [--groups 5] [--first-group 1] [--levels 1-120] [--pace-ms 1000] [--clock-percent 100]
                      [--group-chunk 1] [--raw FILE] [--jobs 4] [--binary B]
    sweep.py campaign [--paces 1000,2000,3000] [--seeds 20] [--first-seed 1] [--chunk 5]
                      [--price-percent 100 | GOLD,MARBLE,TIMBER] [--log FILE] [--jobs 4] [--binary B]

levels: the level check over groups of eight seeds (group g plays seeds
8(g-1)+1 to 8g; --group-chunk groups to a process, each run of a level
entered afresh, so a seed plays alike whatever process plays it); per group
it prints the share of the play time needed per band of ten levels, the
finale's share, the hardest level before the finale, the fewest runs of
eight finished on one level, and whether the climb rule (per band of ten no
fall of more than 2 points, no level before the finale harder than the
finale) holds; then the bands over all seeds, and per level the runs out of
time, the groups that finished it fewer than 7 times of 8 and the puzzle
layers those runs left when the level's own clock ran out.  --levels plays
part of the levels (the band table needs 1-100).

campaign: the campaign check, per pace and seed: the level after which the
last epoch ends, what is left of each resource then, the levels lost, the
epoch restarts, the extra time bought (and what it cost), and the level a
player could not get past; then per pace the range and median of the end
level and the median leftovers.

Each process runs in a folder of its own below a temporary folder, so their
packages do not meet.  --binary is the test program
(build/tests/test_game_gamefield_levels by default).
"""

import argparse
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEFAULT_BINARY = os.path.join(ROOT, "build", "tests", "test_game_gamefield_levels")

CAMPAIGN = 100
# level -> its limit and every run's time (None: never finished), for --raw.
RAW = {}
FINALE_FIRST = 96


def run(binary, test_filter, env, workdir):
    full_env = dict(os.environ)
    full_env.update(env)
    os.makedirs(workdir, exist_ok=True)
    result = subprocess.run([binary, "--gtest_filter=" + test_filter], cwd=workdir, env=full_env,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    return result.returncode, result.stdout


LEVEL_LINE = re.compile(r"^level\s+(\d+): (\d+)/(\d+) in time \(limit ([\d.]+)s\):(.*)$", re.M)
LEFT_LINE = re.compile(r"^level (\d+), seed (\d+), out of time with puzzle layers left:(.*)$", re.M)
GROUP = 8


def level_times(output):
    """level -> (its limit, every run's time in seed order, None: not finished) from a level check's log."""
    levels = {}
    for match in LEVEL_LINE.finditer(output):
        times = [None if t == "-" else float(t.rstrip("s")) for t in match.group(5).split()]
        levels[int(match.group(1))] = (float(match.group(4)), times)
    return levels


def level_shares(limit, times):
    """(share of the limit needed, runs finished within it, each run's share) of one group's runs."""
    shares = [1.0 if t is None else min(1.0, t / limit) for t in times]
    finished = sum(1 for t in times if t is not None and t <= limit)
    return sum(shares) / len(shares), finished, shares


def bands(levels, width=10):
    return [statistics.mean(levels[l][0] for l in range(first, first + width))
            for first in range(1, CAMPAIGN + 1, width)]


def judge(levels):
    """The climb rule's breaches, as words."""
    out = []
    ten = bands(levels)
    for i in range(1, len(ten)):
        if ten[i] < ten[i - 1] - 0.02:
            out.append("levels %d-%d fall %.1f points" % (10 * i + 1, 10 * i + 10, 100 * (ten[i - 1] - ten[i])))
    finale = statistics.mean(levels[l][0] for l in range(FINALE_FIRST, CAMPAIGN + 1))
    harder = [l for l in range(1, FINALE_FIRST) if levels[l][0] > finale]
    if harder:
        out.append("levels %s harder than the finale" % ", ".join(map(str, harder)))
    return out, finale


def sweep_levels(args):
    workroot = tempfile.mkdtemp(prefix="level-sweep-")
    groups = list(range(args.first_group, args.first_group + args.groups))
    chunks = [groups[i:i + args.chunk_groups] for i in range(0, len(groups), max(1, args.chunk_groups))]
    first_level, last_level = (int(v) for v in args.levels.split("-"))

    def one(chunk):
        env = {"LEVEL_CHECK_FIRST_SEED": str(GROUP * (chunk[0] - 1) + 1), "LEVEL_CHECK_SEEDS": str(GROUP * len(chunk)),
               "LEVEL_CHECK_PACE_MS": str(args.pace_ms), "LEVEL_CHECK_CLOCK_PERCENT": str(args.clock_percent),
               "LEVEL_CHECK_FIRST_LEVEL": str(first_level), "LEVEL_CHECK_LAST_LEVEL": str(last_level)}
        code, output = run(args.binary, "LevelCheck.EveryLevelIsFinishedInTimeInMostRuns", env,
                           os.path.join(workroot, "g%d" % chunk[0]))
        return chunk, code, output

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(one, chunks))
    # group -> level -> (share, finished, shares); level -> every run's time; level -> what runs out of time left.
    by_group = {}
    every = {}
    left = {}
    for chunk, code, output in results:
        levels = level_times(output)
        if len(levels) < last_level - first_level + 1:
            print("seeds from %d: the level check did not play levels %d-%d (exit %d)" % (
                GROUP * (chunk[0] - 1) + 1, first_level, last_level, code))
            print(output[-2000:], file=sys.stderr)
            continue
        for level, (limit, times) in levels.items():
            RAW.setdefault(level, {"limit": limit, "times": []})["times"].extend(times)
            every.setdefault(level, (limit, []))[1].extend(times)
            for i, group in enumerate(chunk):
                by_group.setdefault(group, {})[level] = level_shares(limit, times[GROUP * i:GROUP * (i + 1)])
        for level, seed, cells in LEFT_LINE.findall(output):
            left.setdefault(int(level), []).append((int(seed), cells.strip()))
    print("Level check, a move every %.1f s, seeds %d-%d (%d groups of eight), levels %d-%d%s" % (
        args.pace_ms / 1000.0, GROUP * (groups[0] - 1) + 1, GROUP * groups[-1], len(groups), first_level, last_level,
        "" if args.clock_percent == 100 else ", clocks at %d%% (judged at 100%%)" % args.clock_percent))
    print()
    whole = first_level == 1 and last_level >= CAMPAIGN
    if whole:
        print("| seeds | " + " | ".join("%d-%d" % (f, f + 9) for f in range(1, CAMPAIGN + 1, 10)) +
              " | finale 96-100 | hardest before it | fewest finished | climb |")
        print("|---" * 15 + "|")
        for group in sorted(by_group):
            levels = by_group[group]
            breaches, finale = judge(levels)
            hardest = max(range(1, FINALE_FIRST), key=lambda l: levels[l][0])
            fewest = min(levels[l][1] for l in range(1, CAMPAIGN + 1))
            fewest_at = [l for l in range(1, CAMPAIGN + 1) if levels[l][1] == fewest]
            print("| %d-%d | %s | %.1f | %d: %.1f | %d/8 (level %s) | %s |" % (
                GROUP * group - 7, GROUP * group, " | ".join("%.1f" % (100 * b) for b in bands(levels)), 100 * finale,
                hardest, 100 * levels[hardest][0], fewest, ", ".join(map(str, fewest_at[:4])),
                "holds" if not breaches else "; ".join(breaches)))
    if not every:
        return
    merged = {l: level_shares(limit, times) for l, (limit, times) in every.items()}
    if whole:
        breaches, finale = judge(merged)
        print("| all | %s | %.1f | | | %s |" % (" | ".join("%.1f" % (100 * b) for b in bands(merged)), 100 * finale,
                                               "holds" if not breaches else "; ".join(breaches)))
    if args.raw:
        with open(args.raw, "w") as out:
            json.dump(RAW, out)
    # Per level: the runs out of its own time over every seed, the groups of
    # eight that finished it fewer than 7 times, and where those runs stopped.
    print()
    runs = GROUP * len(by_group)
    out_of_time = {l: sum(1 for t in times if t is None or t > limit) for l, (limit, times) in every.items()}
    if not any(out_of_time.values()):
        print("Runs out of time per level (of %d runs each): none." % runs)
        return
    print("Runs out of time per level (of %d runs each), the groups of eight that finished a level fewer than 7 times, "
          "and the puzzle layers those runs left:" % runs)
    print()
    print("| level | limit | out of time | groups below 7 of 8 | layers left (cell x layers: runs) |")
    print("|---|---|---|---|---|")
    for level in sorted(every):
        if out_of_time[level] == 0:
            continue
        short = ["%d-%d: %d" % (GROUP * g - 7, GROUP * g, by_group[g][level][1]) for g in sorted(by_group)
                 if by_group[g][level][1] < 7]
        cells = {}
        for seed, what in left.get(level, []):
            cells[what] = cells.get(what, 0) + 1
        print("| %d | %g s | %d | %s | %s |" % (level, every[level][0], out_of_time[level], ", ".join(short) or "-", "; ".join(
            "%s: %d" % (what or "none", n) for what, n in sorted(cells.items(), key=lambda c: -c[1]))))


CAMPAIGN_LINE = re.compile(
    r"^pace (\d+) ms, seed (\d+): epochs end after levels([\d ]*); unspent gold (-?\d+), marble (-?\d+), "
    r"timber (-?\d+); (\d+) levels lost, (\d+) lives lost, (\d+) epoch restarts, (\d+) extra time bought for "
    r"(\d+); stuck at level (\d+)$", re.M)


HELD_LINE = re.compile(r"^pace (\d+) ms, seed (\d+): constructions held back by gold (\d+), marble (\d+), timber (\d+)$", re.M)
INCOME_LINE = re.compile(r"^pace (\d+) ms, seed (\d+): brought per level, by ten levels played:([\d -]*)$", re.M)
SOURCES_LINE = re.compile(r"^pace (\d+) ms, seed (\d+): per level by ten levels played \(credits, time bonus, yield, "
                          r"extra time paid, seconds played\):(.*)$", re.M)
BROUGHT_LINE = re.compile(r"^pace (\d+) ms, seed (\d+): the levels played bring (-?\d+), (-?\d+)% of the city's price", re.M)


def correlation(xs, ys):
    mx, my = statistics.mean(xs), statistics.mean(ys)
    sxy = sum((x - mx) * (y - my) for x, y in zip(xs, ys))
    sx = sum((x - mx) ** 2 for x in xs) ** 0.5
    sy = sum((y - my) ** 2 for y in ys) ** 0.5
    return sxy / (sx * sy) if sx > 0 and sy > 0 else 0.0


def sweep_campaign(args):
    workroot = tempfile.mkdtemp(prefix="campaign-sweep-")
    paces = [int(p) for p in args.paces.split(",")]
    chunk = max(1, args.chunk)
    jobs = []
    for pace in paces:
        for first in range(args.first_seed, args.first_seed + args.seeds, chunk):
            jobs.append((pace, first, min(chunk, args.first_seed + args.seeds - first)))

    def one(job):
        pace, first, count = job
        env = {"CAMPAIGN_CHECK_PACES_MS": str(pace), "CAMPAIGN_CHECK_FIRST_SEED": str(first),
               "CAMPAIGN_CHECK_SEEDS": str(count), "CAMPAIGN_CHECK_PRICE_PERCENT": str(args.price_percent)}
        # The earlier build's saved campaign is one campaign, not the sweep's.
        code, output = run(args.binary, "CampaignCheck.*-CampaignCheck.ACampaignAnEarlierBuildSavedFinishesTheCity", env,
                           os.path.join(workroot, "p%d-s%d" % (pace, first)))
        return job, code, output

    with ThreadPoolExecutor(max_workers=args.jobs) as pool:
        results = list(pool.map(one, jobs))
    rows = []
    held = {}
    income = {}
    sources = {}
    brought = {}
    if args.log:
        with open(args.log, "w") as log:
            log.write("".join(output for _, _, output in results))
    for job, code, output in results:
        for pace, seed, gold, marble, timber in HELD_LINE.findall(output):
            held[(int(pace), int(seed))] = (int(gold), int(marble), int(timber))
        for pace, seed, bands in INCOME_LINE.findall(output):
            income[(int(pace), int(seed))] = [int(b) for b in bands.split()]
        for pace, seed, bands in SOURCES_LINE.findall(output):
            sources[(int(pace), int(seed))] = [[int(v) for v in band.split()] for band in bands.split("|") if band.strip()]
        for pace, seed, amount, percent in BROUGHT_LINE.findall(output):
            brought[(int(pace), int(seed))] = (int(amount), int(percent))
        found = CAMPAIGN_LINE.findall(output)
        if len(found) != job[2]:
            print("pace %d, seeds from %d: %d of %d campaigns printed (exit %d)" % (job[0], job[1], len(found), job[2], code),
                  file=sys.stderr)
            print(output[-3000:], file=sys.stderr)
        rows.extend(found)
    rows.sort(key=lambda r: (int(r[0]), int(r[1])))
    print("Campaign check, prices at %s%%, seeds %d-%d at each pace" % (args.price_percent, args.first_seed,
                                                                       args.first_seed + args.seeds - 1))
    print()
    print("| pace | seed | epochs end after levels | last epoch ends | gold, marble, timber left | held back by gold, "
          "marble, timber | levels lost | epoch restarts | extra time bought (cost) | stuck at |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for r in rows:
        ends = r[2].split()
        print("| %.1f s | %s | %s | %s | %s, %s, %s | %s | %s | %s | %s (%s) | %s |" % (
            int(r[0]) / 1000.0, r[1], " ".join(ends), ends[-1] if len(ends) == 7 else "never", r[3], r[4], r[5],
            "%d, %d, %d" % held.get((int(r[0]), int(r[1])), (0, 0, 0)), r[6],
            r[8], r[9], r[10], r[11] if r[11] != "0" else "-"))
    print()
    print("| pace | seeds | city finished | last epoch ends (min, median, max) | within 88-98 | median gold, marble, "
          "timber left | held back by gold, marble, timber | levels lost | extra time bought | stuck |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for pace in paces:
        mine = [r for r in rows if int(r[0]) == pace]
        done = [int(r[2].split()[-1]) for r in mine if len(r[2].split()) == 7]
        within = sum(1 for e in done if 88 <= e <= 98)
        left = [statistics.median(int(r[i]) for r in mine) for i in (3, 4, 5)] if mine else [0, 0, 0]
        held_sum = [sum(held.get((pace, int(r[1])), (0, 0, 0))[i] for r in mine) for i in range(3)]
        print("| %.1f s | %d | %d | %s | %d | %d, %d, %d | %d, %d, %d | %d | %d | %d |" % (
            pace / 1000.0, len(mine), len(done),
            "%d, %g, %d" % (min(done), statistics.median(done), max(done)) if done else "-", within,
            left[0], left[1], left[2], held_sum[0], held_sum[1], held_sum[2], sum(int(r[6]) for r in mine),
            sum(int(r[9]) for r in mine), sum(1 for r in mine if r[11] != "0")))
    print()
    print("Per seed and pace: the level after which the last epoch ended, gold/marble/timber left then, what levels "
          "1-100 brought in percent of the city's price, and the extra time bought and levels lost:")
    print()
    print("| seed | " + " | ".join("a move every %g s" % (p / 1000.0) for p in paces) + " |")
    print("|---|" + "---|" * len(paces))
    by_key = {(int(r[0]), int(r[1])): r for r in rows}
    for seed in sorted({int(r[1]) for r in rows}):
        cells = []
        for pace in paces:
            r = by_key.get((pace, seed))
            if r is None:
                cells.append("-")
                continue
            ends = r[2].split()
            cell = ends[-1] if len(ends) == 7 else "never (%d epochs)" % len(ends)
            cell += "; %s/%s/%s" % (r[3], r[4], r[5])
            if (pace, seed) in brought:
                cell += "; %d%%" % brought[(pace, seed)][1]
            if r[9] != "0":
                cell += "; %s minute%s bought for %s" % (r[9], "" if r[9] == "1" else "s", "{:,}".format(int(r[10])))
            if r[6] != "0":
                cell += "; %s level%s lost" % (r[6], "" if r[6] == "1" else "s")
            cells.append(cell)
        print("| %d | %s |" % (seed, " | ".join(cells)))
    print()
    print("Least of levels 1-100's income in percent of the city's price: " + ", ".join(
        "%g s %s" % (p / 1000.0, min((v[1] for k, v in brought.items() if k[0] == p), default="-")) for p in paces))
    print()
    print("Per level by ten levels played, mean over the seeds (credits/time bonus/yield), and the seeds' spread "
          "over levels 1-90 (standard deviation in percent of the mean):")
    for pace in paces:
        mine = {k[1]: v for k, v in sources.items() if k[0] == pace}
        if not mine:
            continue
        width = min(len(v) for v in mine.values())
        print("%g s: %s" % (pace / 1000.0, " ".join(
            "/".join(str(int(statistics.mean(v[b][i] for v in mine.values()))) for i in range(3)) for b in range(width))))
        bands = min(9, width)
        if len(mine) < 2 or bands == 0:
            continue
        seeds = sorted(mine)
        credits = [sum(mine[s][b][0] for b in range(bands)) for s in seeds]
        seconds = [sum(mine[s][b][4] for b in range(bands)) for s in seeds]
        total = [sum(mine[s][b][0] + mine[s][b][1] + mine[s][b][2] for b in range(bands)) for s in seeds]
        poorest = min(range(len(seeds)), key=lambda i: total[i])
        print("    levels 1-%d: credits sd %.1f%%, seconds played sd %.1f%%, correlation %.2f; all income sd %.1f%%; "
              "poorest seed %d: income %d%%, credits %d%%, seconds %d%% of the mean" % (
                  bands * 10, 100 * statistics.stdev(credits) / statistics.mean(credits),
                  100 * statistics.stdev(seconds) / statistics.mean(seconds), correlation(credits, seconds),
                  100 * statistics.stdev(total) / statistics.mean(total), seeds[poorest],
                  round(100 * total[poorest] / statistics.mean(total)),
                  round(100 * credits[poorest] / statistics.mean(credits)),
                  round(100 * seconds[poorest] / statistics.mean(seconds))))
    print()
    print("Brought per level (every resource, net of extra time), mean per ten levels played:")
    for pace in paces:
        mine = [income[k] for k in income if k[0] == pace]
        if mine:
            width = min(len(m) for m in mine)
            print("%.1f s: %s" % (pace / 1000.0, " ".join(str(int(statistics.mean(m[i] for m in mine))) for i in range(width))))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("what", choices=["levels", "campaign"])
    parser.add_argument("--binary", default=DEFAULT_BINARY)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--groups", type=int, default=5)
    parser.add_argument("--first-group", type=int, default=1, help="levels: group g plays seeds 8(g-1)+1 to 8g")
    parser.add_argument("--levels", default="1-120", help="levels: the levels played, first-last")
    parser.add_argument("--group-chunk", dest="chunk_groups", type=int, default=1, help="levels: groups per process")
    parser.add_argument("--pace-ms", type=int, default=1000)
    parser.add_argument("--paces", default="1000,2000,3000")
    parser.add_argument("--seeds", type=int, default=20)
    parser.add_argument("--first-seed", type=int, default=1, help="campaign: the first seed played")
    parser.add_argument("--price-percent", default="100", help="campaign: one percent, or gold,marble,timber")
    parser.add_argument("--clock-percent", type=int, default=100,
                        help="levels: every clock scaled, to measure times past the level's own clock")
    parser.add_argument("--raw", help="levels: every run's time per level, written as JSON")
    parser.add_argument("--log", help="campaign: every process's output, written to the file")
    parser.add_argument("--chunk", type=int, default=5, help="campaigns per process")
    args = parser.parse_args()
    if args.what == "levels":
        sweep_levels(args)
    else:
        sweep_campaign(args)


if __name__ == "__main__":
    main()
