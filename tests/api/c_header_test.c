/* Written in C: polyarc.h compiles as C, and the three exports of the shared
 * library are callable from C with the documented protocol. Exits non-zero on
 * the first failed check. */
#include <math.h>
#include <polyarc/polyarc.h>
#include <stddef.h>
#include <stdio.h>

#include "../support/typical_request.h"

static int failures = 0;

#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

/* The version and the named codes are plain integer constants, usable in #if. */
#if !(POLYARC_VERSION_MAJOR >= 0 && POLYARC_VERSION_MINOR >= 0 && POLYARC_VERSION_PATCH >= 0)
#error "the version macros are not integer constants"
#endif
#if POLYARC_SHARP_CORNERS != 0 || POLYARC_ROUND_CORNERS != 1 || POLYARC_SELF_INTERSECTING != 4
#error "the offset option bits changed"
#endif
#if POLYARC_DIFFERENCE != 0 || POLYARC_INTERSECTION != 1 || POLYARC_XOR != 2 || POLYARC_UNION != 3
#error "the COMBINE operation codes changed"
#endif

static const double square[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
static const double shifted[] = {5, 5, 0, 15, 5, 0, 15, 15, 0, 5, 15, 0, 5, 5, 0};

/* Every written polyline of a list: counts are at least 1, closed ones (all
 * of them for COMBINE) end on their first vertex, and every value is finite. */
static void checkList(int n, const int* counts, const double* coordinates, int allClosed) {
  const double* v = coordinates;
  for (int i = 0; i < n; ++i) {
    CHECK(counts[i] >= 1);
    for (int k = 0; k < 3 * counts[i]; ++k) CHECK(isfinite(v[k]));
    if (allClosed) {
      const double* last = v + 3 * (counts[i] - 1);
      CHECK(last[0] == v[0] && last[1] == v[1] && last[2] == v[2]);
    }
    v += 3 * counts[i];
  }
}

/* Summed unsigned area of the straight-sided loops of a list (each written
 * loop ends on its first vertex, so the shoelace closes by itself). */
static double listArea(int n, const int* counts, const double* coordinates) {
  double total = 0;
  const double* v = coordinates;
  for (int i = 0; i < n; ++i) {
    double area = 0;
    for (int k = 0; k + 1 < counts[i]; ++k) area += v[3 * k] * v[3 * k + 4] - v[3 * k + 3] * v[3 * k + 1];
    total += fabs(area) / 2;
    v += 3 * counts[i];
  }
  return total;
}

static int near(double a, double b) { return fabs(a - b) < 1e-9; }

static void offsetCalls(void) {
  int* counts = (int*)&failures; /* garbage the call must overwrite */
  double* coordinates = NULL;

  /* One vertex: rejected, 0 and null arrays. */
  CHECK(offset(1, 1e-6, 1.0, square, 1, &counts, &coordinates) == 0);
  CHECK(counts == NULL && coordinates == NULL);

  /* Null vertex array and a negative count are rejected too. */
  CHECK(offset(1, 1e-6, 1.0, NULL, 5, &counts, &coordinates) == 0);
  CHECK(offset(1, 1e-6, 1.0, square, -5, &counts, &coordinates) == 0);

  /* A null output variable is an error. */
  CHECK(offset(1, 1e-6, 1.0, square, 5, NULL, &coordinates) == -1);
  CHECK(coordinates == NULL);

  /* The typical request, with its exact result. */
  double rounded[typicalResultValues];
  typicalResult(rounded);
  int n = offset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, typicalSquare, typicalSquareVertices, &counts, &coordinates);
  CHECK(n == 1);
  CHECK(counts != NULL && coordinates != NULL);
  if (n == 1 && counts != NULL && coordinates != NULL) {
    CHECK(counts[0] == 9);
    checkList(n, counts, coordinates, 1);
    for (int k = 0; k < typicalResultValues && counts[0] == 9; ++k) CHECK(fabs(coordinates[k] - rounded[k]) < 1e-12);
  }
  FREE_offset_data(&counts);
  FREE_offset_data(&coordinates);
  CHECK(counts == NULL && coordinates == NULL);
  FREE_offset_data(&counts); /* twice is harmless */
  FREE_offset_data(NULL);

  /* Sharp corners: the four moved sides meet at (-1, -1) and so on. */
  n = offset(POLYARC_SHARP_CORNERS, 1e-6, -1.0, square, 5, &counts, &coordinates);
  CHECK(n == 1);
  if (n == 1) {
    CHECK(counts[0] == 5);
    if (counts[0] == 5) CHECK(near(listArea(n, counts, coordinates), 144.0));
  }
  FREE_offset_data(&counts);
  FREE_offset_data(&coordinates);

  /* An offset too far inwards leaves nothing: 0, but the arrays are stored. */
  CHECK(offset(POLYARC_ROUND_CORNERS | POLYARC_SELF_INTERSECTING, 1e-6, 6.0, square, 5, &counts, &coordinates) == 0);
  CHECK(counts != NULL && coordinates != NULL);
  FREE_offset_data(&counts);
  FREE_offset_data(&coordinates);
}

static void combineCalls(void) {
  int n1 = 7, n2 = 7;
  int *c1 = NULL, *c2 = NULL;
  double *x1 = NULL, *x2 = NULL;

  /* Tolerance 0 never closes an input, so COMBINE rejects it. */
  COMBINE(3, 0.0, square, 5, shifted, 5, &n1, &n2, &c1, &x1, &c2, &x2);
  CHECK(n1 == 0 && n2 == 0 && c1 == NULL && x1 == NULL && c2 == NULL && x2 == NULL);

  /* A null output pointer: the others are zeroed, nothing runs. */
  n1 = 7;
  COMBINE(3, 1e-6, square, 5, shifted, 5, &n1, NULL, &c1, &x1, &c2, &x2);
  CHECK(n1 == 0 && c1 == NULL);

  /* The two squares overlap in a 5 x 5 square; xor is the two L-shaped
   * rest pieces. No result has a hole. Any code other than the first three
   * is union. */
  const struct {
    int operation;
    int loops;
    double area;
  } expected[] = {{POLYARC_DIFFERENCE, 1, 75},
                  {POLYARC_INTERSECTION, 1, 25},
                  {POLYARC_XOR, 2, 150},
                  {POLYARC_UNION, 1, 175},
                  {-1, 1, 175},
                  {100, 1, 175}};
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    COMBINE(expected[i].operation, 1e-6, square, 5, shifted, 5, &n1, &n2, &c1, &x1, &c2, &x2);
    CHECK(n1 == expected[i].loops && n2 == 0);
    CHECK(c1 != NULL && x1 != NULL && c2 != NULL && x2 != NULL);
    if (c1 != NULL) checkList(n1, c1, x1, 1);
    if (c2 != NULL) checkList(n2, c2, x2, 1);
    if (c1 != NULL && n1 == expected[i].loops) CHECK(near(listArea(n1, c1, x1), expected[i].area));
    FREE_offset_data(&c1);
    FREE_offset_data(&x1);
    FREE_offset_data(&c2);
    FREE_offset_data(&x2);
  }
}

int main(void) {
  offsetCalls();
  combineCalls();
  if (failures == 0) printf("polyarc C interface: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
