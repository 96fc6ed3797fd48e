#!/usr/bin/env python3
"""How the journals' cost grows with a batch and with the state folder.

Whole-process timings of brennick-cli, each figure the median of RUNS runs,
the contenders of one figure interleaved run by run:

  batch     convert of 200 and of 2,000 small models (8 KiB, 3 references
            each) in memory (/dev/shm): the ratio of the two, against the
            10 a linear cost gives;
  check     check of a folder of 200 models, with an empty state folder,
            with 10,000 journals of models of other sizes, and with 2,000
            journals of models of the same size but other content;
  disk      convert of a real-size folder of 200 models (100 KB to 3 MB, 2 to
            40 references each) on the disk (the system's temporary folder),
            against a one-pass script that keeps no journal and never
            flushes, each on a fresh copy of the folder.

  bench/model/journal_scaling.py [BUILD_DIR] [RUNS] [PARTS...]

BUILD_DIR defaults to build/release, RUNS to 7, PARTS to all three.
"""
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time

CODES = (0xDC8E, 0xDC8F, 0xDC90)


def model(size, references, seed):
    """Random bytes without a stray opcode word, with records planted."""
    rng = random.Random(seed)
    data = bytearray(rng.randbytes(size))
    for at in range(0, size - 1, 2):
        if data[at] == 0x63 and data[at + 1] == 0:
            data[at] = 0x64
    for _ in range(references):
        at = rng.randrange(0, size - 20) & ~1
        data[at:at + 2] = b"\x63\x00"
        data[at + 16:at + 18] = struct.pack("<H", rng.choice(CODES))
    return bytes(data)


def write_folder(folder, count, size_of, references_of, seed):
    os.makedirs(folder, exist_ok=True)
    for i in range(count):
        with open(os.path.join(folder, "m%04d.mdl" % i), "wb") as f:
            f.write(model(size_of(i), references_of(i), seed + i))


def naive_convert(folder):
    """One pass per file: every store record found, overwritten with filler,
    in place; no journal, no flush."""
    filler = b"\x02\x00" * 10
    for name in sorted(os.listdir(folder)):
        path = os.path.join(folder, name)
        with open(path, "r+b") as f:
            data = f.read()
            end = -1
            at = data.find(b"\x63\x00")
            while at >= 0:
                if at % 2 == 0 and at >= end and at + 18 <= len(data):
                    code = data[at + 16] | data[at + 17] << 8
                    if code in CODES:
                        f.seek(at)
                        f.write(filler[:min(20, len(data) - at)])
                        end = at + 20
                at = data.find(b"\x63\x00", at + 1)


NAIVE = r'''
import os, sys
sys.path.insert(0, %r)
from journal_scaling import naive_convert
naive_convert(sys.argv[1])
''' % os.path.dirname(os.path.abspath(__file__))


def timed(command, env):
    start = time.perf_counter()
    subprocess.run(command, env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def fresh(source, target):
    shutil.rmtree(target, ignore_errors=True)
    shutil.copytree(source, target)
    subprocess.run(["sync"], check=True)


def state_env(state):
    env = dict(os.environ)
    env["XDG_STATE_HOME"] = state
    return env


def median_ms(values):
    return statistics.median(values) * 1000


def part_batch(cli, runs, work):
    sizes = {200: [], 2000: []}
    for count in sizes:
        write_folder(os.path.join(work, "src%d" % count), count, lambda i: 8192,
                     lambda i: 3, 1000)
    for _ in range(runs):
        for count, times in sizes.items():
            target = os.path.join(work, "run%d" % count)
            fresh(os.path.join(work, "src%d" % count), target)
            state = os.path.join(work, "state%d" % count)
            shutil.rmtree(state, ignore_errors=True)
            times.append(timed([cli, "convert", target], state_env(state)))
    small, large = median_ms(sizes[200]), median_ms(sizes[2000])
    print("batch: convert of 200 small models %.0f ms, of 2,000 %.0f ms: %.2f times "
          "(linear: 10)" % (small, large, large / small))


def fill_state(state, journals, size_of):
    """Journals of other models, kept by brennick-cli itself: one model per
    size (or content) converted in a folder, the journals moved over."""
    folder = tempfile.mkdtemp(dir=os.path.dirname(state))
    for i in range(journals):
        with open(os.path.join(folder, "j%05d.mdl" % i), "wb") as f:
            f.write(model(size_of(i), 2, 50000 + i))
    subprocess.run([cli_path, "convert", "--quiet", folder], env=state_env(state), check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shutil.rmtree(folder)


def part_check(cli, runs, work):
    source = os.path.join(work, "check")
    write_folder(source, 200, lambda i: 8192, lambda i: 3, 7000)
    states = {
        "no journals": os.path.join(work, "none"),
        "10,000 journals of other sizes": os.path.join(work, "others"),
        "2,000 journals of the same size": os.path.join(work, "same"),
    }
    os.makedirs(states["no journals"], exist_ok=True)
    fill_state(states["10,000 journals of other sizes"], 10000, lambda i: 8194 + 2 * i)
    fill_state(states["2,000 journals of the same size"], 2000, lambda i: 8192)
    times = {name: [] for name in states}
    for _ in range(runs):
        for name, state in states.items():
            times[name].append(timed([cli, "check", "--quiet", source], state_env(state)))
    base = median_ms(times["no journals"])
    for name in states:
        print("check: 200 models, %s: %.1f ms (%.2f times)" % (name, median_ms(times[name]),
                                                              median_ms(times[name]) / base))


def part_disk(cli, runs, work):
    source = os.path.join(work, "disk-src")
    rng = random.Random(3)
    sizes = [rng.randrange(100_000, 3_000_000) & ~1 for _ in range(200)]
    refs = [rng.randrange(2, 41) for _ in range(200)]
    write_folder(source, 200, lambda i: sizes[i], lambda i: refs[i], 9000)
    times = {"brennick-cli convert": [], "one-pass script": []}
    for _ in range(runs):
        for name in times:
            target = os.path.join(work, "disk")
            fresh(source, target)
            state = os.path.join(work, "disk-state")
            shutil.rmtree(state, ignore_errors=True)
            command = ([cli, "convert", target] if name.startswith("brennick")
                       else [sys.executable, "-c", NAIVE, target])
            times[name].append(timed(command, state_env(state)))
    ours, naive = median_ms(times["brennick-cli convert"]), median_ms(times["one-pass script"])
    total = sum(sizes) / 1e6
    print("disk: 200 models, %.0f MB, %d references: brennick-cli %.0f ms, one-pass script "
          "%.0f ms: %.2f times" % (total, sum(refs), ours, naive, ours / naive))


if __name__ == "__main__":
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    parts = sys.argv[3:] or ["batch", "check", "disk"]
    cli_path = os.path.abspath(os.path.join(build, "src/cli/brennick-cli"))
    if not os.access(cli_path, os.X_OK):
        sys.exit("no %s: build first" % cli_path)
    memory = tempfile.mkdtemp(prefix="brennick-scaling-", dir="/dev/shm")
    disk = tempfile.mkdtemp(prefix="brennick-scaling-")
    try:
        for part in parts:
            {"batch": lambda: part_batch(cli_path, runs, memory),
             "check": lambda: part_check(cli_path, runs, memory),
             "disk": lambda: part_disk(cli_path, runs, disk)}[part]()
    finally:
        shutil.rmtree(memory, ignore_errors=True)
        shutil.rmtree(disk, ignore_errors=True)
