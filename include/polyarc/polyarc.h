/* polyarc C interface (draft; full contracts to follow). */
#ifndef POLYARC_H
#define POLYARC_H

#define POLYARC_VERSION_MAJOR 0
#define POLYARC_VERSION_MINOR 1
#define POLYARC_VERSION_PATCH 0

#if defined(_WIN32)
#define POLYARC_API __declspec(dllexport)
#else
#define POLYARC_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

POLYARC_API int offset(int options, double tolerance, double distance, const double* vertices, int vertexCount,
                       int** vertexCounts, double** coordinates);

POLYARC_API void COMBINE(int operation, double tolerance, const double* verticesA, int vertexCountA,
                         const double* verticesB, int vertexCountB, int* firstPolylineCount,
                         int* secondPolylineCount, int** firstVertexCounts, double** firstCoordinates,
                         int** secondVertexCounts, double** secondCoordinates);

POLYARC_API void FREE_offset_data(void* arrayVariable);

#ifdef __cplusplus
}
#endif

#endif /* POLYARC_H */
