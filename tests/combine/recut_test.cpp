// Cutting a loop again after its nodes were joined: the pieces taken afresh
// from the earlier cut (kept and left out) are those of a new cut with the
// joined nodes, bit for bit, including pieces that become their node.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "combine/nodes.h"
#include "combine/pieces.h"

namespace polyarc {
namespace {

void expectSamePieces(const std::vector<BoundaryPiece>& x, const std::vector<BoundaryPiece>& y) {
  ASSERT_EQ(x.size(), y.size());
  for (std::size_t k = 0; k < x.size(); ++k) {
    EXPECT_EQ(x[k].startNode, y[k].startNode) << k;
    EXPECT_EQ(x[k].endNode, y[k].endNode) << k;
    EXPECT_EQ(x[k].position, y[k].position) << k;
    EXPECT_EQ(x[k].segment, y[k].segment) << k;
    EXPECT_EQ(x[k].length, y[k].length) << k;
    ASSERT_EQ(x[k].path.size, y[k].path.size) << k;
    EXPECT_EQ(std::memcmp(x[k].path.data, y[k].path.data, x[k].path.size * sizeof(BulgeVertex)), 0) << k;
  }
}

TEST(RecutAtJoinedNodes, GivesTheCutOfTheJoinedNodes) {
  // A square with an arc side, cut at points in clusters a little wider than
  // the merge distance, so joining the ends of the short pieces between them
  // turns some pieces into their node and widens others' node spread.
  Polyline loop;
  loop.closed = true;
  loop.vertices = {BulgeVertex{0, 0, 0}, BulgeVertex{10, 0, 0.4}, BulgeVertex{10, 10, 0}, BulgeVertex{0, 10, 0}};
  const double t = 1e-3;
  std::vector<ContactPoint> cuts;
  auto cutAt = [&](std::uint32_t segment, Point2 p) { cuts.push_back(ContactPoint{segment, 0, p, 0, 1}); };
  for (double x : {2.0, 2.0015, 2.003, 5.0, 7.0, 7.0018}) cutAt(0, Point2{x, 0.0});
  for (double x : {8.0, 8.0012, 4.0, 3.9988}) cutAt(2, Point2{x, 10.0});
  for (double y : {6.0, 6.0016, 1.0}) cutAt(3, Point2{0.0, y});
  std::vector<std::uint32_t> all(cuts.size());
  for (std::uint32_t k = 0; k < all.size(); ++k) all[k] = k;

  ContactNodes nodes = mergeContacts(cuts, t);
  BoundaryCut cut = cutLoopAtNodes(loop, 0, all, cuts, nodes, t);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> joins;
  for (const BoundaryPiece& piece : cut.pieces) {
    if (piece.startNode != piece.endNode && piece.length <= 2.0 * t) joins.emplace_back(piece.startNode, piece.endNode);
  }
  ASSERT_GE(joins.size(), 4u);
  // The first and last cut points of the loop in one node too, so the piece
  // round the closing corner runs from that node back to it.
  joins.emplace_back(nodes.nodeOfCut[0], nodes.nodeOfCut[12]);
  ASSERT_TRUE(joinContactNodes(nodes, joins, cuts));

  recutAtJoinedNodes(cut, nodes, t);
  const BoundaryCut fresh = cutLoopAtNodes(loop, 0, all, cuts, nodes, t);
  expectSamePieces(cut.pieces, fresh.pieces);
  expectSamePieces(cut.leftOut, fresh.leftOut);
  EXPECT_FALSE(cut.leftOut.empty());
  EXPECT_EQ(cut.cutAtPosition, fresh.cutAtPosition);
}

}  // namespace
}  // namespace polyarc
