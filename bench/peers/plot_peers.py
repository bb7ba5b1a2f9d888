#!/usr/bin/env python3
"""Draws the peer benchmark's log-log plot: median time against vertex count,
one panel per workload, one line per backend, from peers_results.csv (or
several such files, from runs at different sizes, read in turn).

usage: plot_peers.py RESULTS_CSV [RESULTS_CSV ...] OUTPUT_PNG
"""
import csv
import math
import sys

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402 (the backend is chosen first)

STYLES = {
    "polyarc": ("tab:red", "o"),
    "geos": ("tab:blue", "s"),
    "clipper": ("tab:green", "^"),
    "cgal": ("tab:purple", "D"),
}


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    series = {}  # workload -> backend -> [(size, seconds)]
    order = []
    for path in argv[1:-1]:
        with open(path, newline="") as f:
            for row in csv.DictReader(f):
                if row["workload"] not in series:
                    series[row["workload"]] = {}
                    order.append(row["workload"])
                if row["status"] != "ok":
                    continue
                points = series[row["workload"]].setdefault(row["backend"], [])
                points.append((int(row["size"]), float(row["median_s"])))
    if not order:
        print("plot_peers.py: no results in " + ", ".join(argv[1:-1]), file=sys.stderr)
        return 1
    columns = 4
    rows = math.ceil(len(order) / columns)
    fig, axes = plt.subplots(rows, columns, figsize=(4.2 * columns, 3.2 * rows), squeeze=False)
    for k, workload in enumerate(order):
        ax = axes[k // columns][k % columns]
        for backend, points in series[workload].items():
            points.sort()
            color, marker = STYLES.get(backend, ("black", "x"))
            ax.plot([p[0] for p in points], [p[1] * 1e3 for p in points], marker=marker, color=color, label=backend)
        ax.set_xscale("log")
        ax.set_yscale("log")
        ax.set_title(workload, fontsize=9)
        ax.set_xlabel("vertices", fontsize=8)
        ax.set_ylabel("ms", fontsize=8)
        ax.tick_params(labelsize=7)
        ax.grid(True, which="both", linewidth=0.3)
        ax.legend(fontsize=7)
    for k in range(len(order), rows * columns):
        axes[k // columns][k % columns].axis("off")
    fig.suptitle("polyarc and its peers: median time of one call, one thread (log-log)")
    fig.tight_layout(rect=(0, 0, 1, 0.98))
    fig.savefig(argv[-1], dpi=90)
    print("wrote " + argv[-1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
