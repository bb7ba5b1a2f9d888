"""Benchmark of the Python binding (not a test: it prints figures, it checks
nothing but that the threaded results equal the serial ones).

1. Overhead: how much the binding adds to a 100k-vertex offset. The
   compiled module times its three phases itself (numpy array into C++
   vectors, the engine, results out as numpy arrays without a copy); the
   full Python call adds the keyword checks and the Polyline objects. The
   overhead is everything but the engine, as a share of the engine's time.
2. Thread scaling: 8 parts offset on a ThreadPoolExecutor of 1, 2, 4 and 8
   threads (the engine releases the GIL), against the serial loop.

    PYTHONPATH=build/python /usr/bin/python3 python/bench/binding_bench.py
    (or, after pip install: .venv/bin/python python/bench/binding_bench.py)

The overhead figures are medians of --repeat runs (default 7), the scaling
figures the best of them, so that a loaded machine disturbs them least.
"""

import argparse
import math
import os
import time
from concurrent.futures import ThreadPoolExecutor

import numpy as np

import polyarc
from polyarc import _core


def wavy_ring(n, side=1.0, depth=0.002, bulge=0.05, phase=0.0):
    """A closed counter-clockwise ring of n vertices about side apart whose
    radius waves in and out (a wave every 100 vertices), every side an arc:
    a simple loop whose offset keeps about as many vertices."""
    radius = n * side / (2 * math.pi)
    waves = max(3, n // 100)
    a = np.linspace(0.0, 2 * math.pi, n, endpoint=False) + phase
    r = radius * (1 + depth * np.sin(waves * a))
    return polyarc.Polyline(np.column_stack((r * np.cos(a), r * np.sin(a), np.full(n, bulge))), closed=True)


def best(repeat, call):
    """The shortest of repeat runs of call, and its last value."""
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        value = call()
        times.append(time.perf_counter() - start)
    return min(times), value


def overhead(repeat, n, distance):
    part = wavy_ring(n)
    # Alternating runs of the timed phases and of the whole Python call, so
    # that both see the same load; medians of each.
    phases, calls = [], []
    for _ in range(repeat):
        phases.append(_core._offset_phases(part.vertices, True, distance))
        start = time.perf_counter()
        result = polyarc.offset(part, distance)
        calls.append(time.perf_counter() - start)
    t_in, t_engine, t_out = (float(np.median([p[k] for p in phases])) for k in range(3))
    t_call = float(np.median(calls))
    print("overhead: offset of a %d-vertex ring by %g (%d result polylines, %d vertices); medians of %d runs"
          % (n, distance, len(result), sum(len(p) for p in result), repeat))
    print("  array in          %8.3f ms" % (t_in * 1e3))
    print("  engine            %8.3f ms" % (t_engine * 1e3))
    print("  arrays out        %8.3f ms" % (t_out * 1e3))
    print("  whole Python call %8.3f ms" % (t_call * 1e3))
    print("  conversion (in + out): %.3f%% of the engine's time" % (100 * (t_in + t_out) / t_engine))
    print("  whole call less engine: %.3f ms (%.2f%%; run-to-run noise of the engine is larger)"
          % ((t_call - t_engine) * 1e3, 100 * (t_call - t_engine) / t_engine))


def scaling(repeat, parts_count, n, distance):
    parts = [wavy_ring(n, side=1 + 0.1 * i, phase=0.1 * i, bulge=0.02 * (1 + i % 3)) for i in range(parts_count)]

    def serial():
        return [polyarc.offset(p, distance) for p in parts]

    t_serial, expected = best(repeat, serial)
    print("thread scaling: %d parts of %d vertices, offset by %g; %d CPUs seen" % (parts_count, n, distance,
                                                                                    os.cpu_count() or 0))
    print("  serial          %8.1f ms" % (t_serial * 1e3))
    for workers in (1, 2, 4, 8):
        with ThreadPoolExecutor(max_workers=workers) as pool:
            t, got = best(repeat, lambda: list(pool.map(lambda p: polyarc.offset(p, distance), parts)))
        assert got == expected, "threaded results differ from serial ones"
        print("  %d thread%s       %8.1f ms   speed-up %.2f" % (workers, " " if workers == 1 else "s", t * 1e3,
                                                               t_serial / t))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--repeat", type=int, default=7)
    parser.add_argument("--vertices", type=int, default=100_000, help="size of the overhead case")
    parser.add_argument("--part-vertices", type=int, default=20_000, help="size of each of the 8 parts")
    args = parser.parse_args()
    overhead(args.repeat, args.vertices, -0.5)
    scaling(args.repeat, 8, args.part_vertices, -0.5)


if __name__ == "__main__":
    main()
