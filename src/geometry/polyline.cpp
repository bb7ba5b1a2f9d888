// Appending vertices to a polyline under construction.
#include "geometry/polyline.h"

#include <algorithm>

namespace polyarc {

void addVertex(Polyline& p, double x, double y, double bulge) { p.vertices.push_back(BulgeVertex{x, y, bulge}); }

void addOrReplaceVertex(Polyline& p, const BulgeVertex& v, double eps) {
  if (!p.vertices.empty() && nearlyEqual(p.vertices.back(), v, eps)) {
    p.vertices.back().bulge = v.bulge;
    return;
  }
  p.vertices.push_back(v);
}

void reverseDirection(Polyline& polyline) {
  std::vector<BulgeVertex>& v = polyline.vertices;
  const std::size_t n = v.size();
  if (n < 2) return;
  std::reverse(v.begin(), v.end());
  // After reversing, segment i - 1 runs along what vertex i's bulge described.
  const double b = v[0].bulge;
  for (std::size_t i = 1; i < n; ++i) v[i - 1].bulge = -v[i].bulge;
  v[n - 1].bulge = -b;
}

}  // namespace polyarc
