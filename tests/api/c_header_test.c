/* Written in C: polyarc.h compiles as C, and the three exports of the shared
 * library are callable from C with the documented protocol. Exits non-zero on
 * the first failed check. */
#include <math.h>
#include <polyarc/polyarc.h>
#include <stddef.h>
#include <stdio.h>

static int failures = 0;

#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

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

  /* The typical request: accepted, arrays stored even for no result. */
  int n = offset(1, 1e-6, -1.0, square, 5, &counts, &coordinates);
  CHECK(n >= 0);
  CHECK(counts != NULL && coordinates != NULL);
  if (n > 0) checkList(n, counts, coordinates, 0);
  FREE_offset_data(&counts);
  FREE_offset_data(&coordinates);
  CHECK(counts == NULL && coordinates == NULL);
  FREE_offset_data(&counts); /* twice is harmless */
  FREE_offset_data(NULL);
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

  for (int operation = -1; operation <= 3; ++operation) {
    COMBINE(operation, 1e-6, square, 5, shifted, 5, &n1, &n2, &c1, &x1, &c2, &x2);
    CHECK(n1 >= 0 && n2 >= 0);
    CHECK(c1 != NULL && x1 != NULL && c2 != NULL && x2 != NULL);
    if (c1 != NULL) checkList(n1, c1, x1, 1);
    if (c2 != NULL) checkList(n2, c2, x2, 1);
    FREE_offset_data(&c1);
    FREE_offset_data(&x1);
    FREE_offset_data(&c2);
    FREE_offset_data(&x2);
  }
}

int main(void) {
  CHECK(POLYARC_VERSION_MAJOR >= 0 && POLYARC_VERSION_MINOR >= 0 && POLYARC_VERSION_PATCH >= 0);
  offsetCalls();
  combineCalls();
  if (failures == 0) printf("polyarc C interface: all checks passed\n");
  return failures == 0 ? 0 : 1;
}
