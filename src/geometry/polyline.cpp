// Appending vertices to a polyline under construction.
#include "geometry/polyline.h"

namespace polyarc {

void addVertex(Polyline& p, double x, double y, double bulge) { p.vertices.push_back(BulgeVertex{x, y, bulge}); }

void addOrReplaceVertex(Polyline& p, const BulgeVertex& v, double eps) {
  if (!p.vertices.empty() && nearlyEqual(p.vertices.back(), v, eps)) {
    p.vertices.back().bulge = v.bulge;
    return;
  }
  p.vertices.push_back(v);
}

}  // namespace polyarc
