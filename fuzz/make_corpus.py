#!/usr/bin/env python3
"""Writes the fuzz seed corpus (fuzz/corpus/offset, fuzz/corpus/combine) from
small fixtures, encoded in the byte layout that fuzz/fuzz_input.h decodes:
every value is written with its "raw" selector so the seeds are exact."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

RAW_TOLERANCE = 250  # takeTolerance: selector >= 250 reads 8 raw bytes
RAW_DOUBLE = 232     # takeDouble: selector >= 232 reads 8 raw bytes
RAW_VERTEX = 14      # takeVertices: kind 14 reads raw x and y
RAW_BULGE = 15       # takeBulge: kind 15 reads a raw bulge
FREE_CLOSING = 255   # the last vertex is decoded like any other
HAND_MADE = 0        # takePolyline: a source byte below 176 is a hand-made list
FIRST_FAMILY = 176   # takePolyline: 176 + k builds generated family k (shape_families.h)
FAMILIES = ['flower', 'gear', 'comb', 'wavy_stray', 'nested_semicircles', 'hatch', 'back_and_forth', 'blob']


def raw(value):
    return struct.pack('<d', value)


def count_selector(n):
    if n < 4:
        return n
    if n < 11:
        return 64 + (n - 3)
    if n < 48:
        return 192 + n
    assert n <= 4096
    return bytes([248]) + struct.pack('<H', n - 48)  # 248: the count follows in two bytes


def polyline(vertices):
    count = count_selector(len(vertices))
    out = bytes([HAND_MADE]) + (count if isinstance(count, bytes) else bytes([count])) + bytes([FREE_CLOSING, 0])
    for x, y, b in vertices:
        out += bytes([RAW_VERTEX]) + raw(x) + raw(y) + bytes([RAW_BULGE]) + raw(b)
    return out


def family(name, size, ratio=128, second=128, seed=0, closed=True, reversed=False, scale=0, shift=0):
    """A generated shape: size, two proportions (bytes), a seed, flags, scale
    and shift selectors, then the passing byte (0: as decoded)."""
    flags = (0 if closed else 1) | (2 if reversed else 0)
    assert size < 256  # the second size byte 1 picks the range up to 255
    return (bytes([FIRST_FAMILY + FAMILIES.index(name), size, 1, ratio, second]) +
            struct.pack('<I', seed) + bytes([flags, scale, shift, 0]))


def offset_case(options, tolerance, distance, vertices):
    return (bytes([options, RAW_TOLERANCE]) + raw(tolerance) + bytes([RAW_DOUBLE]) + raw(distance) + bytes([0]) +
            polyline(vertices))


def offset_family_case(options, tolerance, distance, shape):
    return bytes([options, RAW_TOLERANCE]) + raw(tolerance) + bytes([RAW_DOUBLE]) + raw(distance) + bytes([0]) + shape


INDEPENDENT_B = 0    # B decoded on its own
DERIVED_B = 128      # B made from A: 128 + k, k % 5 = 0 moved, 1 reversed, 2 restarted, 3 scaled, 4 nudged


def combine_case(operation, tolerance, a, b):
    return (bytes([operation, RAW_TOLERANCE]) + raw(tolerance) + bytes([0]) + polyline(a) + bytes([INDEPENDENT_B]) +
            polyline(b))


def derived_case(operation, tolerance, a, kind, parameter):
    return (bytes([operation, RAW_TOLERANCE]) + raw(tolerance) + bytes([0]) + polyline(a) + bytes([DERIVED_B + kind]) +
            bytes(parameter))


def closed(vertices):
    return vertices + [(vertices[0][0], vertices[0][1], 0.0)]


def square(x0, y0, size):
    return closed([(x0, y0, 0.0), (x0 + size, y0, 0.0), (x0 + size, y0 + size, 0.0), (x0, y0 + size, 0.0)])


def circle(cx, cy, r):
    return closed([(cx - r, cy, 1.0), (cx + r, cy, 1.0)])


def rounded_slot():
    return closed([(0.0, 0.0, 0.0), (4.0, 0.0, 1.0), (4.0, 2.0, 0.0), (0.0, 2.0, 1.0)])


OFFSET = {
    'square_outwards': offset_case(1, 1e-6, -1.0, square(0, 0, 10)),
    'square_inwards': offset_case(1, 1e-6, 1.0, square(0, 0, 10)),
    'square_collapses': offset_case(1, 1e-6, 6.0, square(0, 0, 10)),
    'square_open_ends_meet': offset_case(1, 0.0, -1.0, square(0, 0, 10)),
    'square_sharp': offset_case(0, 1e-6, -1.0, square(0, 0, 10)),
    'square_self_intersecting_sharp': offset_case(4, 1e-6, -1.0, square(0, 0, 10)),
    'open_line': offset_case(1, 1e-6, 1.0, [(0, 0, 0), (10, 0, 0)]),
    'open_zigzag': offset_case(1, 1e-6, 0.5, [(0, 0, 0), (2, 1, 0), (4, 0, 0), (6, 1, 0), (8, 0, 0)]),
    'open_arc_collapses': offset_case(1, 1e-6, 1.0, [(-1, 0, -1.0), (1, 0, 0)]),
    'open_arc_half': offset_case(1, 1e-6, 0.5, [(-1, 0, -1.0), (1, 0, 0)]),
    'circle_inwards': offset_case(1, 1e-6, 0.5, circle(0, 0, 2)),
    'circle_outwards': offset_case(1, 1e-6, -0.5, circle(0, 0, 2)),
    'slot_with_arcs': offset_case(1, 1e-6, 0.25, rounded_slot()),
    'figure_eight': offset_case(5, 1e-6, 0.2, closed([(0, 0, 0), (2, 2, 0), (2, 0, 0), (0, 2, 0)])),
    'repeated_vertices': offset_case(1, 1e-6, 0.3, [(0, 0, 0), (0, 0, 0), (1, 0, 0.5), (1, 0, 0), (2, 1, 0)]),
    'collinear_back': offset_case(1, 1e-6, 0.3, [(0, 0, 0), (2, 0, 0), (1, 0, 0), (3, 0, 0)]),
    # An open path that comes back through its first vertex: the join round
    # that vertex runs along the end circle.
    'open_back_through_first_vertex': offset_case(1, 1e-6, 0.5, [(1e-314, 0, 0), (-8, -16.25, 0), (0.25, -16.25005, 0),
                                                                  (0, 0, 0), (31.75, 3.75, 0)]),
}

OFFSET.update({
    'family_flower_out': offset_family_case(1, 1e-6, -0.01, family('flower', 40)),
    'family_flower_in': offset_family_case(1, 1e-6, 0.01, family('flower', 40, seed=3)),
    'family_gear_inwards': offset_family_case(1, 1e-6, 4.0, family('gear', 60)),
    'family_gear_arcs_outwards': offset_family_case(1, 1e-6, -0.5, family('gear', 60, second=220, reversed=True)),
    'family_comb': offset_family_case(1, 1e-6, 0.2, family('comb', 30)),
    'family_wavy_stray': offset_family_case(1, 1e-6, 0.05, family('wavy_stray', 80, closed=False, seed=5)),
    'family_nested_semicircles_open': offset_family_case(1, 1e-6, 0.1, family('nested_semicircles', 20,
                                                                               closed=False)),
    'family_nested_semicircles_closed': offset_family_case(1, 1e-6, -0.1, family('nested_semicircles', 20)),
    'family_hatch': offset_family_case(1, 1e-6, 0.1, family('hatch', 40)),
    'family_back_and_forth': offset_family_case(1, 1e-6, 0.1, family('back_and_forth', 30, closed=False)),
    'family_blob': offset_family_case(1, 1e-6, 0.5, family('blob', 100, ratio=200, second=200, seed=7)),
    'family_blob_crossing_flag': offset_family_case(5, 1e-6, -0.5, family('blob', 50, seed=9)),
})

COMBINE = {}
for op, name in [(0, 'difference'), (1, 'intersection'), (2, 'xor'), (3, 'union')]:
    COMBINE['overlapping_squares_' + name] = combine_case(op, 1e-6, square(0, 0, 2), square(1, 1, 2))
    COMBINE['overlapping_circles_' + name] = combine_case(op, 1e-6, circle(0, 0, 1), circle(1, 0.5, 1))
COMBINE['identical_squares'] = combine_case(3, 1e-6, square(0, 0, 1), square(0, 0, 1))
COMBINE['disjoint_squares'] = combine_case(3, 1e-6, square(0, 0, 1), square(5, 5, 1))
COMBINE['nested_squares'] = combine_case(0, 1e-6, square(0, 0, 10), square(2, 2, 2))
COMBINE['clockwise_b'] = combine_case(3, 1e-6, square(0, 0, 2), list(reversed(square(1, 1, 2))))
COMBINE['shared_edge'] = combine_case(3, 1e-6, square(0, 0, 2), square(2, 0, 2))
COMBINE['slot_and_circle'] = combine_case(1, 1e-6, rounded_slot(), circle(4, 1, 1.5))
COMBINE['slot_moved_along_itself'] = derived_case(3, 1e-6, rounded_slot(), 0, [8, 0])
COMBINE['slot_reversed'] = derived_case(1, 1e-6, rounded_slot(), 1, [])
COMBINE['square_restarted'] = derived_case(0, 1e-6, square(0, 0, 2), 2, [2])
COMBINE['circle_scaled'] = derived_case(2, 1e-6, circle(0, 0, 2), 3, [8])
COMBINE['square_nudged'] = derived_case(3, 1e-6, square(0, 0, 2), 4, [3, 0, 7, 0, 1])

COMBINE['family_comb_against_strip'] = (bytes([3, RAW_TOLERANCE]) + raw(1e-6) + bytes([0]) + family('comb', 30) +
                                        bytes([DERIVED_B + 5, 100, 60]))
COMBINE['family_gear_turned'] = (bytes([1, RAW_TOLERANCE]) + raw(1e-6) + bytes([0]) + family('gear', 40) +
                                 bytes([DERIVED_B + 6, 3]))
COMBINE['family_blob_moved'] = (bytes([0, RAW_TOLERANCE]) + raw(1e-6) + bytes([0]) +
                                family('blob', 80, ratio=200, second=200, seed=11) + bytes([DERIVED_B + 0, 20, 9]))
COMBINE['family_blob_and_flower'] = (bytes([2, RAW_TOLERANCE]) + raw(1e-6) + bytes([0]) + family('blob', 60, seed=2) +
                                     bytes([INDEPENDENT_B]) + family('flower', 12))


def write(directory, cases):
    os.makedirs(directory, exist_ok=True)
    for name, data in cases.items():
        with open(os.path.join(directory, name), 'wb') as f:
            f.write(data)


if __name__ == '__main__':
    write(os.path.join(HERE, 'corpus', 'offset'), OFFSET)
    write(os.path.join(HERE, 'corpus', 'combine'), COMBINE)
