/* Offsets the square (0,0)-(10,10), given counter-clockwise with its first
 * vertex repeated, by -1 with round corners through the shared library, and
 * prints each result polyline as x, y, bulge per vertex. */
#include <polyarc/polyarc.h>
#include <stdio.h>

int main(void) {
  const double square[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
  int* counts = NULL;
  double* coordinates = NULL;
  int options = POLYARC_ROUND_CORNERS;
  double tolerance = 1e-6;
  double distance = -1.0; /* to the right of travel: outwards here */
  int n = offset(options, tolerance, distance, square, 5, &counts, &coordinates);
  if (n < 0) {
    fprintf(stderr, "offset failed\n");
    return 1;
  }
  printf("offset of the 10 x 10 square by %g: %d polyline(s)\n", distance, n);
  const double* v = coordinates;
  for (int i = 0; i < n; ++i) {
    printf("polyline %d: %d vertices written (a closed one repeats its first)\n", i, counts[i]);
    for (int k = 0; k < counts[i]; ++k, v += 3) printf("  %12.6f %12.6f  bulge %.6f\n", v[0], v[1], v[2]);
  }
  FREE_offset_data(&counts);
  FREE_offset_data(&coordinates);
  return 0;
}
