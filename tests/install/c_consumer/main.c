/* A C program built against an installed polyarc: offsets the square of the
 * README and releases the arrays. Exits 0 when the answer is the documented
 * one: one closed loop of 8 vertices, written as 9. */
#include <polyarc/polyarc.h>
#include <stdio.h>

int main(void) {
  const double square[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
  int* counts = NULL;
  double* coordinates = NULL;
  int n = offset(1, 1e-6, -1.0, square, 5, &counts, &coordinates);
  int ok = n == 1 && counts != NULL && coordinates != NULL && counts[0] == 9 && coordinates[0] == coordinates[24] &&
           coordinates[1] == coordinates[25];
  FREE_offset_data(&counts);
  FREE_offset_data(&coordinates);
  ok = ok && counts == NULL && coordinates == NULL;
  printf("polyarc %d.%d.%d C consumer: %d polyline(s), %s\n", POLYARC_VERSION_MAJOR, POLYARC_VERSION_MINOR,
         POLYARC_VERSION_PATCH, n, ok ? "ok" : "FAILED");
  return ok ? 0 : 1;
}
