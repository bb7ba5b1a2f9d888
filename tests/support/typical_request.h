/* The typical request of the C interface, for the C tests that call it (the
 * native one, and the Windows one that reaches the DLL through
 * GetProcAddress): its input, and the exact arrays it must give. C99. */
#ifndef POLYARC_TEST_TYPICAL_REQUEST_H
#define POLYARC_TEST_TYPICAL_REQUEST_H

#include <math.h>

/* The 10 x 10 square from (0, 0), counter-clockwise, its first vertex
 * repeated at the end: offset with round corners at tolerance 1e-6 by -1. */
static const double typicalSquare[] = {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 0, 0, 0, 0};
enum { typicalSquareVertices = 5, typicalResultValues = 27 };

/* The result: one closed loop of 8 vertices, written as 9: the sides moved
 * out by 1 and a quarter arc (bulge tan(pi / 8)) at every corner. */
static void typicalResult(double out[typicalResultValues]) {
  const double q = tan(atan(1.0) / 2);
  const double rounded[typicalResultValues] = {0, -1, 0,  10, -1, q,  11, 0,  0, 11, 10, q,  10, 11,
                                               0, 0,  11, q,  -1, 10, 0,  -1, 0, q,  0,  -1, 0};
  for (int k = 0; k < typicalResultValues; ++k) out[k] = rounded[k];
}

#endif
