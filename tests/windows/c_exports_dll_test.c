/* Written in C for Windows: loads polyarc.dll (from the program's own folder,
 * or the path given as the first argument), finds the three exports by their
 * plain names with GetProcAddress, calls them through __cdecl function
 * pointers and checks the end-to-end results: the README example, the
 * typical request's exact arrays, rejections, null outputs and
 * FREE_offset_data. Every result value is printed with its bits, so the
 * outputs of the 32- and the 64-bit DLL can be compared line by line.
 * Exits non-zero on the first failed check's run. */
#define __USE_MINGW_ANSI_STDIO 1 /* C99 printf (%lld, %.17g) on every C runtime */
#include <float.h>
#include <math.h>
#include <polyarc/polyarc.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <windows.h>

#include "../support/typical_request.h"

typedef int(__cdecl* OffsetFunction)(int, double, double, const double*, int, int**, double**);
typedef void(__cdecl* CombineFunction)(int, double, const double*, int, const double*, int, int*, int*, int**, double**,
                                       int**, double**);
typedef void(__cdecl* FreeFunction)(void*);

static OffsetFunction callOffset;
static CombineFunction callCombine;
static FreeFunction callFree;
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
/* A circle of radius 3 around (10, 5) as two half circles, repeated first vertex. */
static const double circle[] = {7, 5, 1, 13, 5, 1, 7, 5, 1};

static uint64_t bitsOf(double value) {
  uint64_t bits;
  memcpy(&bits, &value, sizeof bits);
  return bits;
}

/* Prints one result list, each value also as its 64 bits. */
static void printList(const char* label, int n, const int* counts, const double* coordinates) {
  printf("%s: %d polyline(s)\n", label, n);
  const double* v = coordinates;
  for (int i = 0; i < n; ++i) {
    printf("  polyline %d: %d vertices written\n", i, counts[i]);
    for (int k = 0; k < counts[i]; ++k, v += 3) {
      printf("    %.17g %.17g %.17g  [%016llx %016llx %016llx]\n", v[0], v[1], v[2], (unsigned long long)bitsOf(v[0]),
             (unsigned long long)bitsOf(v[1]), (unsigned long long)bitsOf(v[2]));
    }
  }
}

/* Every written polyline ends on its first vertex when closed, and every value is finite. */
static void checkList(int n, const int* counts, const double* coordinates, int allClosed) {
  const double* v = coordinates;
  for (int i = 0; i < n; ++i) {
    CHECK(counts[i] >= 1);
    for (int k = 0; k < 3 * counts[i]; ++k) CHECK(fabs(v[k]) <= DBL_MAX) /* false for NaN too */;
    if (allClosed) {
      const double* last = v + 3 * (counts[i] - 1);
      CHECK(last[0] == v[0] && last[1] == v[1] && last[2] == v[2]);
    }
    v += 3 * counts[i];
  }
}

/* Signed area of one written closed loop with arcs: the shoelace over the
 * chords plus each arc's circular segment, r^2 (theta - sin theta) / 2 with
 * theta = 4 atan(bulge). */
static double loopArea(int count, const double* v) {
  double area = 0;
  for (int k = 0; k + 1 < count; ++k) {
    const double* a = v + 3 * k;
    const double* b = a + 3;
    area += (a[0] * b[1] - b[0] * a[1]) / 2;
    if (a[2] != 0) {
      const double chord = hypot(b[0] - a[0], b[1] - a[1]);
      const double theta = 4 * atan(a[2]);
      const double r = chord / (2 * sin(fabs(theta) / 2));
      area += (theta > 0 ? 1 : -1) * r * r * (fabs(theta) - sin(fabs(theta))) / 2;
    }
  }
  return area;
}

static double listArea(int n, const int* counts, const double* coordinates) {
  double total = 0;
  for (int i = 0; i < n; ++i) {
    total += loopArea(counts[i], coordinates);
    coordinates += 3 * counts[i];
  }
  return total;
}

static int closeTo(double a, double b, double within) { return fabs(a - b) < within; }

/* The README's example: the 10 x 10 square offset outwards by 1 with round corners. */
static void readmeExample(void) {
  int* counts = NULL;
  double* xyb = NULL;
  int n = callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, square, 5, &counts, &xyb);
  CHECK(n == 1);
  if (n >= 0) printList("readme example", n, counts, xyb);
  callFree(&counts);
  callFree(&xyb);
}

static void offsetCalls(void) {
  int* counts = (int*)&failures; /* garbage the call must overwrite */
  double* coordinates = NULL;

  /* Rejections: one vertex, no vertex array, a negative count, and two
   * vertices within the tolerance of each other: 0 and null arrays. */
  const double twoClose[] = {0, 0, 0, 1e-9, 0, 0};
  CHECK(callOffset(1, 1e-6, 1.0, square, 1, &counts, &coordinates) == 0);
  CHECK(counts == NULL && coordinates == NULL);
  CHECK(callOffset(1, 1e-6, 1.0, NULL, 5, &counts, &coordinates) == 0);
  CHECK(callOffset(1, 1e-6, 1.0, square, -5, &counts, &coordinates) == 0);
  CHECK(callOffset(1, 1e-6, 1.0, twoClose, 2, &counts, &coordinates) == 0);
  CHECK(counts == NULL && coordinates == NULL);

  /* A null output variable is an error; the other one is set to NULL. */
  coordinates = (double*)&failures;
  CHECK(callOffset(1, 1e-6, 1.0, square, 5, NULL, &coordinates) == -1);
  CHECK(coordinates == NULL);
  counts = (int*)&failures;
  CHECK(callOffset(1, 1e-6, 1.0, square, 5, &counts, NULL) == -1);
  CHECK(counts == NULL);

  /* The typical request, with its exact result. */
  double rounded[typicalResultValues];
  typicalResult(rounded);
  int n = callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, typicalSquare, typicalSquareVertices, &counts, &coordinates);
  CHECK(n == 1);
  CHECK(counts != NULL && coordinates != NULL);
  if (n == 1 && counts != NULL && coordinates != NULL) {
    CHECK(counts[0] == 9);
    checkList(n, counts, coordinates, 1);
    for (int k = 0; k < typicalResultValues && counts[0] == 9; ++k) CHECK(fabs(coordinates[k] - rounded[k]) < 1e-12);
    CHECK(closeTo(listArea(n, counts, coordinates), 140 + 3.14159265358979323846, 1e-9));
  }
  callFree(&counts);
  callFree(&coordinates);
  CHECK(counts == NULL && coordinates == NULL);
  callFree(&counts); /* twice is harmless, and so is NULL */
  callFree(NULL);

  /* Tolerance 0: the same five vertices stay an open path of 8 vertices. */
  n = callOffset(POLYARC_ROUND_CORNERS, 0.0, -1.0, square, 5, &counts, &coordinates);
  CHECK(n == 1);
  if (n == 1) {
    CHECK(counts[0] == 8);
    printList("open path, tolerance 0", n, counts, coordinates);
  }
  callFree(&counts);
  callFree(&coordinates);

  /* Sharp corners: the moved sides meet at the corners of the 12 x 12 square. */
  n = callOffset(POLYARC_SHARP_CORNERS, 1e-6, -1.0, square, 5, &counts, &coordinates);
  CHECK(n == 1);
  if (n == 1) {
    CHECK(counts[0] == 5);
    CHECK(closeTo(listArea(n, counts, coordinates), 144.0, 1e-9));
    printList("sharp corners", n, counts, coordinates);
  }
  callFree(&counts);
  callFree(&coordinates);

  /* Round trip of a shape with arcs: the rounded square offset inwards by 1
   * is the square again. */
  int* roundCounts = NULL;
  double* roundXyb = NULL;
  n = callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1.0, square, 5, &roundCounts, &roundXyb);
  if (n == 1) {
    int back = callOffset(POLYARC_ROUND_CORNERS, 1e-6, 1.0, roundXyb, roundCounts[0], &counts, &coordinates);
    CHECK(back == 1);
    if (back == 1) {
      CHECK(closeTo(listArea(back, counts, coordinates), 100.0, 1e-9));
      printList("round trip", back, counts, coordinates);
    }
    callFree(&counts);
    callFree(&coordinates);
  }
  callFree(&roundCounts);
  callFree(&roundXyb);

  /* A circle offset inwards by 1: radius 2, still two half circles. */
  n = callOffset(POLYARC_ROUND_CORNERS, 1e-6, 1.0, circle, 3, &counts, &coordinates);
  CHECK(n == 1);
  if (n == 1) {
    CHECK(closeTo(listArea(n, counts, coordinates), 4 * 3.14159265358979323846, 1e-9));
    printList("circle inwards", n, counts, coordinates);
  }
  callFree(&counts);
  callFree(&coordinates);

  /* An offset too far inwards leaves nothing: 0, but the arrays are stored. */
  CHECK(callOffset(POLYARC_ROUND_CORNERS | POLYARC_SELF_INTERSECTING, 1e-6, 6.0, square, 5, &counts, &coordinates) ==
        0);
  CHECK(counts != NULL && coordinates != NULL);
  callFree(&counts);
  callFree(&coordinates);

  /* Huge input: either -1 with null arrays or finite values only. */
  const double s = 1e300;
  const double huge[] = {-s, -s, 0.5, s, -s, 0, s, s, 0.5, -s, s, 0, -s, -s, 0};
  n = callOffset(POLYARC_ROUND_CORNERS, 1e-6, -1e300, huge, 5, &counts, &coordinates);
  if (n < 0) {
    CHECK(counts == NULL && coordinates == NULL);
  } else {
    checkList(n, counts, coordinates, 0);
  }
  printf("huge input: returned %d\n", n);
  callFree(&counts);
  callFree(&coordinates);
}

static void combineCalls(void) {
  int n1 = 7, n2 = 7;
  int *c1 = NULL, *c2 = NULL;
  double *x1 = NULL, *x2 = NULL;

  /* Tolerance 0 never closes an input, and an open input is rejected. */
  callCombine(POLYARC_UNION, 0.0, square, 5, shifted, 5, &n1, &n2, &c1, &x1, &c2, &x2);
  CHECK(n1 == 0 && n2 == 0 && c1 == NULL && x1 == NULL && c2 == NULL && x2 == NULL);
  callCombine(POLYARC_UNION, 1e-6, square, 3, shifted, 5, &n1, &n2, &c1, &x1, &c2, &x2);
  CHECK(n1 == 0 && n2 == 0 && c1 == NULL && x1 == NULL && c2 == NULL && x2 == NULL);

  /* A null output pointer: the others are zeroed, nothing runs. */
  n1 = 7;
  callCombine(POLYARC_UNION, 1e-6, square, 5, shifted, 5, &n1, NULL, &c1, &x1, &c2, &x2);
  CHECK(n1 == 0 && c1 == NULL && x1 == NULL && c2 == NULL && x2 == NULL);

  /* The two squares overlap in a 5 x 5 square; xor is the two L-shaped
   * rest pieces (one loop each way round, so their signed areas cancel). Any
   * code other than the first three is union. */
  const struct {
    int operation;
    int loops;
    double area;
  } expected[] = {{POLYARC_DIFFERENCE, 1, 75},
                  {POLYARC_INTERSECTION, 1, 25},
                  {POLYARC_XOR, 2, 0},
                  {POLYARC_UNION, 1, 175},
                  {-1, 1, 175},
                  {100, 1, 175}};
  for (size_t i = 0; i < sizeof expected / sizeof expected[0]; ++i) {
    callCombine(expected[i].operation, 1e-6, square, 5, shifted, 5, &n1, &n2, &c1, &x1, &c2, &x2);
    CHECK(n1 == expected[i].loops && n2 == 0);
    CHECK(c1 != NULL && x1 != NULL && c2 != NULL && x2 != NULL);
    if (c1 != NULL && c2 != NULL) {
      checkList(n1, c1, x1, 1);
      checkList(n2, c2, x2, 1);
      if (n1 == expected[i].loops) CHECK(closeTo(listArea(n1, c1, x1), expected[i].area, 1e-9));
      char label[64];
      snprintf(label, sizeof label, "squares, operation %d", expected[i].operation);
      printList(label, n1, c1, x1);
    }
    callFree(&c1);
    callFree(&x1);
    callFree(&c2);
    callFree(&x2);
  }

  /* With arcs: the square minus the circle that straddles its right side. */
  callCombine(POLYARC_DIFFERENCE, 1e-6, square, 5, circle, 3, &n1, &n2, &c1, &x1, &c2, &x2);
  CHECK(n1 == 1 && n2 == 0);
  if (c1 != NULL && n1 == 1) {
    checkList(n1, c1, x1, 1);
    CHECK(closeTo(listArea(n1, c1, x1), 100 - 4.5 * 3.14159265358979323846, 1e-9));
    printList("square minus circle", n1, c1, x1);
  }
  callFree(&c1);
  callFree(&x1);
  callFree(&c2);
  callFree(&x2);
}

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : "polyarc.dll";
  HMODULE dll = LoadLibraryA(path);
  if (dll == NULL) {
    fprintf(stderr, "cannot load %s (error %lu)\n", path, (unsigned long)GetLastError());
    return 2;
  }
  /* Casting through FARPROC is how a function found by name is called. */
  callOffset = (OffsetFunction)(void (*)(void))GetProcAddress(dll, "offset");
  callCombine = (CombineFunction)(void (*)(void))GetProcAddress(dll, "COMBINE");
  callFree = (FreeFunction)(void (*)(void))GetProcAddress(dll, "FREE_offset_data");
  if (callOffset == NULL || callCombine == NULL || callFree == NULL) {
    fprintf(stderr, "%s lacks an export under its plain name\n", path);
    return 2;
  }
  /* No decorated name is exported. */
  CHECK(GetProcAddress(dll, "_offset") == NULL);
  CHECK(GetProcAddress(dll, "offset@28") == NULL);
  CHECK(GetProcAddress(dll, "_offset@28") == NULL);

  readmeExample();
  offsetCalls();
  combineCalls();
  FreeLibrary(dll);
  if (failures != 0) {
    fprintf(stderr, "polyarc.dll: %d check(s) failed\n", failures);
    return 1;
  }
  printf("polyarc.dll: all checks passed\n");
  return 0;
}
