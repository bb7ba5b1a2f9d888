"""Threads: the engines run with the GIL released and their settings are
per thread, so parts offset, combined and made into regions on a thread
pool give exactly the results of a serial run, whatever the interleaving."""

from concurrent.futures import ThreadPoolExecutor

import pytest

import polyarc
from shapes import rounded_rectangle, star

# Eight different simple parts of 48 to 132 vertices, some with arcs.
PARTS = [star(24 + 6 * i, 7 + i % 3, 11 + i, bulge=0.03 * (i % 3)) for i in range(8)]


def job(i):
    part = PARTS[i]
    # Each part at its own tolerance, so a setting leaking from one thread
    # into another would change a result.
    t = [None, 1e-6, 1e-7, 1e-5][i % 4]
    grown = polyarc.offset(part, -0.5 - 0.1 * i, tolerance=t)
    shrunk = polyarc.offset(part, 0.3, corners="sharp", tolerance=t)
    bar = rounded_rectangle(8, 30, 2, x=-4, y=-15)
    cut = polyarc.combine(part, bar, "difference", tolerance=t)
    ring = polyarc.Region([part, polyarc.Polyline.circle((0, 0), 3)], tolerance=t)
    welded = polyarc.combine_regions(ring, polyarc.union_all([bar, bar.reversed()], tolerance=t), "xor", tolerance=t)
    thinner = polyarc.offset_region(ring, -0.4, corners="sharp", miter_limit=2.0, tolerance=t)
    return grown, shrunk, cut, welded, thinner


def test_thread_pool_results_are_identical_to_serial_ones():
    serial = [job(i) for i in range(len(PARTS))]
    assert all(len(grown) == 1 and len(shrunk) == 1 and cut.boundaries and welded and thinner.holes
               for grown, shrunk, cut, welded, thinner in serial)
    with ThreadPoolExecutor(max_workers=4) as pool:
        for _ in range(2):
            # Each part several times over, so that runs of different parts interleave.
            order = [i for _ in range(3) for i in range(len(PARTS))]
            for i, got in zip(order, pool.map(job, order)):
                assert got == serial[i]


def test_worker_threads_of_a_region_offset_and_a_pocket_change_nothing():
    parts = [polyarc.Region([p]) for p in PARTS]
    plate = parts[0]
    for other in parts[1:]:
        plate = polyarc.combine_regions(plate, other, "xor", tolerance=1e-7)
    grown = polyarc.offset_region(plate, 0.3, tolerance=1e-7)
    rings = polyarc.pocket(plate, 0.2, 0.4, tolerance=1e-7)
    assert grown.parts and len(rings) > 4
    for threads in (2, 0):
        assert polyarc.offset_region(plate, 0.3, tolerance=1e-7, threads=threads) == grown
        assert polyarc.pocket(plate, 0.2, 0.4, tolerance=1e-7, threads=threads) == rings
    for bad in (-1, 1.5, True, "2"):
        with pytest.raises(ValueError):
            polyarc.pocket(plate, 0.2, 0.4, threads=bad)
