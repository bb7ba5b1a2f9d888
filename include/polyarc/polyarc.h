/*
 * polyarc: exact 2-D polyline offset and boolean combination, C interface.
 *
 * This header is the whole C contract of the shared library libpolyarc. It
 * compiles as C (C99 or later) and as C++. The three functions use the
 * platform's standard C calling convention (cdecl on 32-bit x86) and plain,
 * undecorated names.
 *
 * Formats
 * -------
 * Vertex array (input and output): three doubles per vertex, back to back,
 *   x, y, bulge. The bulge shapes the segment that leaves the vertex: it is
 *   tan(theta / 4) for the signed included angle theta of the arc, positive
 *   for a counter-clockwise arc (centre to the left of the chord), 0 for a
 *   straight segment.
 * Closure: a polyline is closed when its last vertex lies on its first, that
 *   is when the distance between them is strictly less than the call's
 *   tolerance. The last vertex is then dropped (its bulge is ignored) and the
 *   bulge of the vertex before it shapes the closing segment.
 *
 *   THROUGH THIS INTERFACE A CLOSED INPUT NEEDS A TOLERANCE GREATER THAN 0.
 *   A tolerance of 0 or less, or NaN, never closes a polyline, not even one
 *   whose last vertex equals its first exactly. A tolerance greater than 0
 *   also replaces all four internal tolerances (zero, point, join and offset
 *   tolerance; defaults 1e-8, 1e-5, 1e-4, 1e-4) for the duration of the call.
 *
 * Precision floor: no internal tolerance of a call is finer than the
 *   coordinates can resolve. Each is raised, where it is smaller, to 16 units
 *   in the last place of the largest magnitude the call works with (the
 *   largest absolute input coordinate, plus |distance| for an offset); with
 *   coordinates near 1e15 that is 2. The C++ interface applies the same rule.
 *   Closure of the input is still judged with the call's own tolerance.
 *
 * Output arrays, one pair per result list:
 *   vertex-count array: one int per result polyline, in list order: the
 *     number of vertices written for it, which is its vertex count plus 1
 *     when it is closed;
 *   coordinate array: three doubles per written vertex, the polylines back to
 *     back; a closed polyline is followed by a copy of its first vertex
 *     (x, y and bulge), the same closure convention as the input.
 *
 * Ownership: the library allocates every output array; the caller owns it
 *   from the moment the call returns and releases it with FREE_offset_data,
 *   never with free() or delete (the allocators may differ). A call that
 *   succeeds with no result polyline still stores valid zero-length arrays,
 *   which must be released as well. On failure and on rejected input the
 *   array variables hold NULL.
 *
 * Settings: every call leaves the library's settings at their defaults, so
 *   nothing carries over from one call to the next. The settings are per
 *   thread: calls on different threads at the same time are independent.
 *
 * Memory limit: offset and COMBINE bound the working memory of each call
 *   (beyond its input and its result) by a budget, read from the environment
 *   variable POLYARC_MEMORY_LIMIT_MB at every call: a whole number of MiB
 *   (1 MiB = 1048576 bytes) in decimal digits only. 0 sets no limit; unset,
 *   empty or any other text (a sign, a space, a unit, a fraction) gives the
 *   default, POLYARC_DEFAULT_MEMORY_LIMIT_MB (4096 MiB); a number too large
 *   to count in bytes sets no limit. The engines count the bytes of their big
 *   arrays (intersection records, cut points, pieces, nodes, spatial indexes,
 *   the raw offset) before allocating them, so a drawing that crosses itself
 *   millions of times stops at the budget instead of exhausting the machine.
 *   Freed arrays are credited back only as each engine run ends, and small
 *   bookkeeping is not counted: the count is an estimate that runs somewhat
 *   above what one moment holds. A call that would pass the budget fails
 *   (see "Failures"); the next call starts from zero. Keep the budget below
 *   the memory the process can get, and the system never has to kill it.
 *
 * Threads: offset and COMBINE read the environment variable POLYARC_THREADS
 *   at every call: the threads a call may use, its calling thread included,
 *   as a whole number in decimal digits only. Unset, empty, 1 or any other
 *   text (a sign, a space, a fraction, a number above 1024) gives 1: the
 *   call runs on its calling thread alone. 0 takes one per hardware thread.
 *   With more than 1, a big call (some thousands of segments and up) splits
 *   its searches and tests over worker threads that it starts and joins
 *   before it returns; small calls stay on the calling thread. The result is
 *   the same, bit for bit, for every count, and the workers share the call's
 *   one memory limit.
 *
 * Failures: no call ever lets a C++ exception escape. Memory exhaustion, a
 *   call that would pass its memory limit, a result too large for 32-bit
 *   counts and a result holding a non-finite coordinate or bulge (for example
 *   from finite input near 1e300 that overflows) are failures: offset returns
 *   -1, COMBINE leaves every output zero, and nothing is left allocated.
 *
 * NaN and infinite input: the calls do not reject them (the C++ interface
 *   does). A NaN tolerance closes nothing, as 0 does. A NaN or infinite
 *   coordinate, bulge or distance goes to the engine as it is; whatever comes
 *   of it, the caller gets either a failure (see "Failures") or a result of
 *   finite values only, possibly an empty one. Such a result has no
 *   geometric meaning: check the input first when it may hold NaN.
 */
#ifndef POLYARC_H
#define POLYARC_H

#define POLYARC_VERSION_MAJOR 0
#define POLYARC_VERSION_MINOR 1
#define POLYARC_VERSION_PATCH 0

#if defined(_WIN32)
#if defined(POLYARC_BUILDING)
#define POLYARC_API __declspec(dllexport)
#else
#define POLYARC_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define POLYARC_API __attribute__((visibility("default")))
#else
#define POLYARC_API
#endif

/*
 * Named codes for the options argument of offset (bits, combined with |) and
 * the operation argument of COMBINE. Plain integer constants, so they work in
 * C, in C++ and in any host that copies their values.
 */
#define POLYARC_SHARP_CORNERS 0     /* offset options: no bit set */
#define POLYARC_ROUND_CORNERS 1     /* offset options, bit 0 */
#define POLYARC_SELF_INTERSECTING 4 /* offset options, bit 2 */

#define POLYARC_DIFFERENCE 0   /* COMBINE: A minus B */
#define POLYARC_INTERSECTION 1 /* COMBINE: covered by both */
#define POLYARC_XOR 2          /* COMBINE: covered by exactly one */
#define POLYARC_UNION 3        /* COMBINE: covered by either */

/* The memory limit of a call when POLYARC_MEMORY_LIMIT_MB does not set one
 * (see "Memory limit" above), in MiB. */
#define POLYARC_DEFAULT_MEMORY_LIMIT_MB 4096

#ifdef __cplusplus
extern "C" {
#endif

/*
 * offset: the parallel offset of one polyline.
 *
 * options       bit 0 (POLYARC_ROUND_CORNERS): round corners (an arc bridges
 *               the gap at a convex corner) when set, sharp corners (the
 *               moved sides extended to meet) when clear; bit 2
 *               (POLYARC_SELF_INTERSECTING): treat the input as possibly
 *               self-intersecting (slower, also correct for open input and
 *               closed input that crosses itself). Other bits have no effect.
 *               The usual value is POLYARC_ROUND_CORNERS.
 * tolerance     closure tolerance for the input (see "Closure" above); when
 *               greater than 0 it also replaces all four internal tolerances
 *               for this call.
 * distance      signed offset distance: positive offsets to the left of the
 *               direction of travel (inwards for a counter-clockwise closed
 *               polyline), negative to the right.
 * vertices      the input vertex array, vertexCount * 3 doubles; only read.
 *               NULL counts as holding no vertices.
 * vertexCount   number of vertices in it; fewer than 2, including any
 *               negative value, rejects the input.
 * vertexCounts  address of the caller's int* variable that receives the
 *               vertex-count array. Must not be NULL.
 * coordinates   address of the caller's double* variable that receives the
 *               coordinate array. Must not be NULL.
 *
 * Returns the number of result polylines (0 or more) with both arrays stored;
 * 0 with both variables NULL when the input was rejected (fewer than 2
 * vertices stored, for example one vertex, or two that lie within the
 * tolerance of each other); -1 with both variables NULL when the call failed
 * (see "Failures"; a call that would pass the memory limit of
 * POLYARC_MEMORY_LIMIT_MB is one), and also when vertexCounts or coordinates
 * is NULL, in
 * which case the other one, if not NULL, is set to NULL and nothing runs.
 */
POLYARC_API int offset(int options, double tolerance, double distance, const double* vertices, int vertexCount,
                       int** vertexCounts, double** coordinates);

/*
 * COMBINE: one boolean combination of two closed polylines A and B.
 *
 * operation            POLYARC_DIFFERENCE (0): A minus B;
 *                      POLYARC_INTERSECTION (1): intersection of A and B;
 *                      POLYARC_XOR (2): symmetric difference; POLYARC_UNION
 *                      (3) and every other value, negative ones included:
 *                      union. These are not the values of the C++
 *                      polyarc::CombineMode.
 * tolerance            closure tolerance for both inputs; since both must be
 *                      closed, a tolerance of 0 or less (or NaN) always gives
 *                      empty outputs. When greater than 0 it also replaces
 *                      all four internal tolerances for this call.
 * verticesA            vertex array of A (vertexCountA * 3 doubles), only
 *                      read; NULL counts as holding no vertices.
 * vertexCountA         number of vertices of A, including the repeated last
 *                      one that closes it.
 * verticesB            vertex array of B, as for A.
 * vertexCountB         number of vertices of B, as for A.
 * firstPolylineCount   receives the number of polylines in the first result
 *                      list: the boundaries of the result regions.
 * secondPolylineCount  receives the number of polylines in the second result
 *                      list: holes, loops inside a boundary of the first list
 *                      that are to be cut out of it.
 * firstVertexCounts    receives the vertex-count array of the first list.
 * firstCoordinates     receives the coordinate array of the first list.
 * secondVertexCounts   receives the vertex-count array of the second list.
 * secondCoordinates    receives the coordinate array of the second list.
 *
 * Every result polyline is closed. All six output pointers must be non-NULL;
 * if any is NULL, the others that are not NULL are set to zero or NULL and
 * nothing runs. Outputs are left zero (counts 0, array variables NULL) when an
 * input is rejected (fewer than 2 vertices stored, or not closed: an open
 * input, or one of fewer than 3 vertices whose ends coincide) and when the
 * call fails (see "Failures"; a call that would pass the memory limit of
 * POLYARC_MEMORY_LIMIT_MB is one); on failure neither list is delivered.
 * Otherwise all four arrays are stored, zero-length ones for an empty list.
 */
POLYARC_API void COMBINE(int operation, double tolerance, const double* verticesA, int vertexCountA,
                         const double* verticesB, int vertexCountB, int* firstPolylineCount, int* secondPolylineCount,
                         int** firstVertexCounts, double** firstCoordinates, int** secondVertexCounts,
                         double** secondCoordinates);

/*
 * FREE_offset_data: releases one output array.
 *
 * arrayVariable  the address of the caller's variable (int* or double*) that
 *                holds an array received from offset or COMBINE, for example
 *                FREE_offset_data(&coordinates). If the variable holds an
 *                array, the array is released and the variable set to NULL,
 *                so releasing it again is harmless. If the variable holds
 *                NULL, or arrayVariable itself is NULL, nothing happens.
 *
 * Beware: the parameter is void*, so the compiler also accepts the array
 * itself, FREE_offset_data(coordinates), without a word. That call reads the
 * array's first bytes as if they were the variable and releases whatever they
 * point to, which is undefined behaviour. Always pass the address, with &.
 */
POLYARC_API void FREE_offset_data(void* arrayVariable);

#ifdef __cplusplus
}
#endif

#endif /* POLYARC_H */
