// The three C exports (placeholder until the call protocol lands).
#include <polyarc/polyarc.h>

extern "C" {

int offset(int, double, double, const double*, int, int** counts, double** coords) {
  if (counts) *counts = nullptr;
  if (coords) *coords = nullptr;
  return -1;
}

void COMBINE(int, double, const double*, int, const double*, int, int* n1, int* n2, int** c1, double** x1, int** c2,
             double** x2) {
  if (n1) *n1 = 0;
  if (n2) *n2 = 0;
  if (c1) *c1 = nullptr;
  if (x1) *x1 = nullptr;
  if (c2) *c2 = nullptr;
  if (x2) *x2 = nullptr;
}

void FREE_offset_data(void*) {}
}
