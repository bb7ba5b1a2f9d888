// Unit tests of the tool's readers and writers on in-memory text: the DXF
// entity kinds and their corner cases, and the JSON schema checks.
#include "chaining.h"
#include "code_pages.h"
#include "drawing.h"
#include "dxf_reader.h"
#include "dxf_writer.h"
#include "json_format.h"
#include "svg_reader.h"

#include <polyarc/polyarc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

namespace polyarc {
namespace {

// Builds ASCII DXF text from (code, value) pairs inside an ENTITIES section.
std::string dxfEntities(const std::vector<std::pair<int, std::string>>& groups) {
  std::string text = "0\nSECTION\n2\nENTITIES\n";
  for (const auto& [code, value] : groups) text += std::to_string(code) + "\n" + value + "\n";
  return text + "0\nENDSEC\n0\nEOF\n";
}

// The message of the ToolError that parseDxf throws, or an empty string if the text is read
// without one. Any other exception passes through and fails the test.
std::string errorOf(const std::string& text) {
  try {
    parseDxf(text, "t.dxf", {});
  } catch (const ToolError& e) {
    return e.what();
  }
  return "";
}

void expectVertex(const BulgeVertex& v, double x, double y, double bulge) {
  EXPECT_NEAR(v.x, x, 1e-12);
  EXPECT_NEAR(v.y, y, 1e-12);
  EXPECT_NEAR(v.bulge, bulge, 1e-12);
}

// An extrusion of (0, 0, -1) means the coordinates are seen from below: x changes sign and y
// stays, so (1, 0) becomes (-1, 0). The mirror also reverses the sense of turning, hence 0.5 to
// -0.5. Group 42 belongs to the vertex before it, and a vertex without one has bulge 0.
TEST(DxfReader, LwPolylineWithMinusZExtrusionIsMirroredAndItsBulgesFlip) {
  const auto result = parseDxf(dxfEntities({{0, "LWPOLYLINE"},
                                            {8, "L1"},
                                            {70, "1"},
                                            {10, "1"},
                                            {20, "0"},
                                            {42, "0.5"},
                                            {10, "3"},
                                            {20, "0"},
                                            {10, "3"},
                                            {20, "2"},
                                            {210, "0"},
                                            {220, "0"},
                                            {230, "-1"}}),
                               "t.dxf", {});
  ASSERT_EQ(result.drawing.polylines.size(), 1u);
  const auto& p = result.drawing.polylines[0];
  EXPECT_EQ(p.layer, "L1");
  EXPECT_TRUE(p.polyline.closed);
  ASSERT_EQ(p.polyline.vertices.size(), 3u);
  expectVertex(p.polyline.vertices[0], -1, 0, -0.5);
  expectVertex(p.polyline.vertices[2], -3, 2, 0);
}

TEST(DxfReader, ReversedAndShuffledLinesAndArcsChainIntoOneClosedLoop) {
  // A half disc: the diameter as two lines, one drawn backwards, and the arc
  // drawn counter-clockwise from (2, 0) to (-2, 0), listed between them.
  const auto result = parseDxf(dxfEntities({{0, "LINE"},
                                            {10, "0"},
                                            {20, "0"},
                                            {11, "-2"},
                                            {21, "0"},
                                            {0, "ARC"},
                                            {10, "0"},
                                            {20, "0"},
                                            {40, "2"},
                                            {50, "0"},
                                            {51, "180"},
                                            {0, "LINE"},
                                            {10, "2"},
                                            {20, "0"},
                                            {11, "0.00005"},
                                            {21, "0"}}),
                               "t.dxf", {});
  // The second line ends at x = 0.00005 instead of 0, so the loop closes only because the default
  // options bridge so small a gap.
  ASSERT_EQ(result.drawing.polylines.size(), 1u);
  const Polyline& p = result.drawing.polylines[0].polyline;
  EXPECT_TRUE(p.closed);
  // Three pieces give three vertices: the points where they meet are merged, and the start is not
  // repeated at the end.
  ASSERT_EQ(p.vertices.size(), 3u);
  // The two lines add 0 and the half circle adds 1 or -1, depending on which way round the chain
  // was walked. The sum spares the test from knowing which vertex the arc starts at.
  double bulges = 0;
  for (const auto& v : p.vertices) bulges += v.bulge;
  // The arc keeps its sense relative to the direction the chain runs.
  EXPECT_NEAR(std::abs(bulges), 1.0, 1e-12);
  // No piece has a group 8, and an entity without one is on layer "0".
  EXPECT_EQ(result.drawing.polylines[0].layer, "0");
}

// The lines meet exactly at (1, 0), so nothing but the layer keeps them apart.
TEST(DxfReader, PiecesOnDifferentLayersDoNotChain) {
  const auto result = parseDxf(dxfEntities({{0, "LINE"},
                                            {8, "a"},
                                            {10, "0"},
                                            {20, "0"},
                                            {11, "1"},
                                            {21, "0"},
                                            {0, "LINE"},
                                            {8, "b"},
                                            {10, "1"},
                                            {20, "0"},
                                            {11, "1"},
                                            {21, "1"}}),
                               "t.dxf", {});
  ASSERT_EQ(result.drawing.polylines.size(), 2u);
  EXPECT_EQ(result.drawing.polylines[0].layer, "a");
  EXPECT_EQ(result.drawing.polylines[1].layer, "b");
}

// Flag 16 marks the POLYLINE as a mesh. Its VERTEX and SEQEND records must be passed over together
// with it, or they would show up in the list of skipped entities.
TEST(DxfReader, CircleBecomesTwoHalfArcsAndMeshesAreCountedAsSkipped) {
  const auto result = parseDxf(dxfEntities({{0, "CIRCLE"},
                                            {10, "5"},
                                            {20, "5"},
                                            {40, "2"},
                                            {0, "POLYLINE"},
                                            {70, "16"},
                                            {0, "VERTEX"},
                                            {10, "0"},
                                            {20, "0"},
                                            {0, "VERTEX"},
                                            {10, "1"},
                                            {20, "1"},
                                            {0, "SEQEND"},
                                            {0, "MTEXT"},
                                            {0, "MTEXT"}}),
                               "t.dxf", {});
  ASSERT_EQ(result.drawing.polylines.size(), 1u);
  const Polyline& circle = result.drawing.polylines[0].polyline;
  EXPECT_TRUE(circle.closed);
  ASSERT_EQ(circle.vertices.size(), 2u);
  // The circle starts at angle 0, at (5 + 2, 5), and its other vertex is opposite. A bulge of 1 is
  // a half circle counter-clockwise, so the two arcs make the whole.
  expectVertex(circle.vertices[0], 7, 5, 1);
  expectVertex(circle.vertices[1], 3, 5, 1);
  // The list is not in file order: the POLYLINE comes first in the file. Equal kinds are added up
  // in one entry.
  EXPECT_EQ(describeSkipped(result.skipped), "skipped 2 MTEXT, 1 POLYLINE (mesh)");
}

// Group 67 with value 1 puts an entity in paper space; 0 means the same as leaving it out, so the
// LINE is read. For the old POLYLINE the mark on its head holds for the vertices that follow, and
// one entry is counted for the whole.
TEST(DxfReader, PaperSpaceEntitiesAreNotPartOfTheDrawing) {
  const auto result = parseDxf(dxfEntities({{0, "LWPOLYLINE"},
                                            {67, "1"},
                                            {10, "0"},
                                            {20, "0"},
                                            {10, "1"},
                                            {20, "0"},
                                            {0, "POLYLINE"},
                                            {67, "1"},
                                            {0, "VERTEX"},
                                            {10, "0"},
                                            {20, "0"},
                                            {0, "SEQEND"},
                                            {0, "LINE"},
                                            {67, "0"},
                                            {10, "0"},
                                            {20, "0"},
                                            {11, "1"},
                                            {21, "0"}}),
                               "t.dxf", {});
  EXPECT_EQ(result.drawing.polylines.size(), 1u);
  EXPECT_EQ(describeSkipped(result.skipped), "skipped 1 LWPOLYLINE (paper space), 1 POLYLINE (paper space)");
}

TEST(DxfReader, ReadsCrLfLinesAndRightAlignedGroupCodes) {
  // The way AutoCAD writes files on Windows.
  const std::string text =
      "  0\r\nSECTION\r\n  2\r\nENTITIES\r\n  0\r\nLWPOLYLINE\r\n  8\r\nCut \r\n 70\r\n     1\r\n"
      " 10\r\n0.0\r\n 20\r\n0.0\r\n 42\r\n+1.0\r\n 10\r\n2.0\r\n 20\r\n0.0\r\n  0\r\nENDSEC\r\n  0\r\nEOF\r\n";
  const auto result = parseDxf(text, "t.dxf", {});
  ASSERT_EQ(result.drawing.polylines.size(), 1u);
  // The file holds "Cut " with a blank at its end, which must go, or the same layer could appear
  // under two names.
  EXPECT_EQ(result.drawing.polylines[0].layer, "Cut");
  EXPECT_TRUE(result.drawing.polylines[0].polyline.closed);
  // The bulge is written as "+1.0", so a leading plus sign has to be accepted in numbers. at()
  // throws if there is no vertex, where [] would be undefined.
  expectVertex(result.drawing.polylines[0].polyline.vertices.at(0), 0, 0, 1);
}

// The flag in group 70 says open, but the fourth vertex repeats the first. The reader drops the
// repeated vertex and sets closed, which leaves three vertices and a closing segment in place of
// the doubled point.
TEST(DxfReader, OpenPolylineEndingOnItsStartIsClosed) {
  const auto result = parseDxf(dxfEntities({{0, "LWPOLYLINE"},
                                            {70, "0"},
                                            {10, "0"},
                                            {20, "0"},
                                            {10, "4"},
                                            {20, "0"},
                                            {10, "4"},
                                            {20, "4"},
                                            {10, "0"},
                                            {20, "0"}}),
                               "t.dxf", {});
  const Polyline& p = result.drawing.polylines.at(0).polyline;
  EXPECT_TRUE(p.closed);
  EXPECT_EQ(p.vertices.size(), 3u);
}

TEST(DxfReader, BadFilesAreRefusedWithWhereAndWhy) {
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  const Case cases[] = {
      {"binary", "AutoCAD Binary DXF\r\n\x1a", "binary DXF"},
      {"no entities section", "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nEOF\n", "no ENTITIES section"},
      {"empty", "", "empty DXF"},
      {"code without value", "0\nSECTION\n2", "line 3"},
      {"nan coordinate", dxfEntities({{0, "LINE"}, {10, "nan"}, {20, "0"}, {11, "1"}, {21, "0"}}),
       "line 8: non-finite"},
      {"overflowing coordinate", dxfEntities({{0, "LINE"}, {10, "1e999"}, {20, "0"}, {11, "1"}, {21, "0"}}),
       "non-finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // If the text were accepted, errorOf would give an empty string, and the search in it would
    // fail as well.
    EXPECT_NE(errorOf(c.text).find(c.expected), std::string::npos) << errorOf(c.text);
  }
}

// A file with a BLOCKS section (each block: name, then its groups) and entities.
std::string dxfWithBlocks(const std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>>& blocks,
                          const std::vector<std::pair<int, std::string>>& entities) {
  // Writes no EOF itself: dxfEntities adds the ENTITIES section and the end of the file, so BLOCKS
  // comes before the entities that refer to it. Each block has its base point at (0, 0), which
  // adds no shift to an insert.
  std::string text = "0\nSECTION\n2\nBLOCKS\n";
  for (const auto& [name, groups] : blocks) {
    text += "0\nBLOCK\n2\n" + name + "\n10\n0\n20\n0\n";
    for (const auto& [code, value] : groups) text += std::to_string(code) + "\n" + value + "\n";
    text += "0\nENDBLK\n";
  }
  text += "0\nENDSEC\n";
  const std::string rest = dxfEntities(entities);
  return text + rest;
}

struct SkipCase {
  const char* name;
  std::string text;
  const char* skipped;  // describeSkipped of the result
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// SkipCase. Without it a failure would print the bytes of the struct.
void PrintTo(const SkipCase& c, std::ostream* os) { *os << c.name; }

class SkippedEntities : public testing::TestWithParam<SkipCase> {};

// Compares the whole description, so an entity counted twice or an extra record such as a SEQEND
// fails the row too.
TEST_P(SkippedEntities, AreCountedByKindAndReason) {
  const auto result = parseDxf(GetParam().text, "t.dxf", {});
  EXPECT_EQ(describeSkipped(result.skipped), GetParam().skipped);
}

// Must stay above kSkipCases, which copies it: objects at namespace scope in one file are
// initialised in the order they are written.
const std::vector<std::pair<int, std::string>> kUnitLine = {{0, "LINE"}, {10, "0"}, {20, "0"}, {11, "1"}, {21, "0"}};

// Each row spoils one thing. The looping block calls itself "loop" but is named "LOOP", so names
// must match whatever their case, or the reason would be a missing block. The spline with too few
// knots has 2, where 3 points of degree 2 need 3 + 2 + 1 = 6. The one out of the plane has its 4
// knots for 2 points of degree 1 and fails just by its z values, 0 and 2.
const SkipCase kSkipCases[] = {
    {"TiltedLwPolyline",
     dxfEntities({{0, "LWPOLYLINE"}, {10, "0"}, {20, "0"}, {10, "1"}, {20, "0"}, {210, "0"}, {220, "1"}, {230, "1"}}),
     "skipped 1 LWPOLYLINE (tilted out of the XY plane)"},
    {"BlockThatInsertsItself", dxfWithBlocks({{"LOOP", {{0, "INSERT"}, {2, "loop"}}}}, {{0, "INSERT"}, {2, "LOOP"}}),
     "skipped 1 INSERT (of a block that holds itself)"},
    {"MissingBlock", dxfEntities({{0, "INSERT"}, {2, "NOWHERE"}}),
     "skipped 1 INSERT (of a block the file does not hold)"},
    {"InsertWithAttributes",
     dxfWithBlocks({{"B", kUnitLine}}, {{0, "INSERT"}, {2, "B"}, {66, "1"}, {0, "ATTRIB"}, {0, "SEQEND"}}),
     "skipped 1 ATTRIB"},
    {"ZeroLengthLineAndRadius",
     dxfEntities({{0, "LINE"}, {10, "1"}, {20, "1"}, {11, "1"}, {21, "1"}, {0, "ARC"}, {40, "0"}}),
     "skipped 1 ARC (zero radius), 1 LINE (no length)"},
    {"HatchWithTruncatedSplineEdge",
     dxfEntities({{0, "HATCH"}, {100, "AcDbHatch"}, {91, "1"}, {92, "1"}, {93, "1"}, {72, "4"}, {94, "3"}, {75, "0"}}),
     "skipped 1 HATCH boundary (malformed)"},
    {"HatchWithUnknownEdgeType",
     dxfEntities({{0, "HATCH"}, {100, "AcDbHatch"}, {91, "1"}, {92, "1"}, {93, "1"}, {72, "7"}, {75, "0"}}),
     "skipped 1 HATCH boundary (an edge of unknown type)"},
    {"SplineWithTooFewKnots",
     dxfEntities({{0, "SPLINE"},
                  {71, "2"},
                  {40, "0"},
                  {40, "1"},
                  {10, "0"},
                  {20, "0"},
                  {10, "1"},
                  {20, "0"},
                  {10, "2"},
                  {20, "1"}}),
     "skipped 1 SPLINE (malformed knots, weights or control points)"},
    {"SplineOutOfThePlane",
     dxfEntities({{0, "SPLINE"},
                  {71, "1"},
                  {40, "0"},
                  {40, "0"},
                  {40, "1"},
                  {40, "1"},
                  {10, "0"},
                  {20, "0"},
                  {30, "0"},
                  {10, "1"},
                  {20, "0"},
                  {30, "2"}}),
     "skipped 1 SPLINE (3-D, not flat)"},
    {"EllipseWithoutSize", dxfEntities({{0, "ELLIPSE"}, {10, "0"}, {20, "0"}, {11, "0"}, {21, "0"}, {40, "0.5"}}),
     "skipped 1 ELLIPSE (no size)"},
};

INSTANTIATE_TEST_SUITE_P(Kinds, SkippedEntities, testing::ValuesIn(kSkipCases),
                         [](const testing::TestParamInfo<SkipCase>& row) { return row.param.name; });

// Values such as 1/3 and -1e-300 come back equal only if the writer gives enough digits, 17
// significant ones at most, and keeps the exponent.
TEST(DxfWriter, WrittenFileReadsBackExactly) {
  std::vector<DrawingPolyline> polylines;
  polylines.push_back(
      DrawingPolyline{Polyline{true, {{0.1, 0.2, 0.3}, {5, -1e-300, -2.5}, {1.0 / 3, 7, 0}}}, "boundaries", {}, {}});
  polylines.push_back(DrawingPolyline{Polyline{false, {{1, 1, 0}, {2, 2, 1e-9}}}, "holes", {}, {}});
  const auto back = parseDxf(writeDxf(polylines), "t.dxf", DxfReadOptions{1e-12, {}});
  ASSERT_EQ(back.drawing.polylines.size(), 2u);
  // Nothing the writer adds around the polylines may be counted by the reader as a skipped entity.
  EXPECT_TRUE(back.skipped.empty());
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(back.drawing.polylines[i].layer, polylines[i].layer);
    EXPECT_EQ(back.drawing.polylines[i].polyline.closed, polylines[i].polyline.closed);
    const auto& got = back.drawing.polylines[i].polyline.vertices;
    const auto& want = polylines[i].polyline.vertices;
    // An ASSERT, because the loop below indexes both lists by the size of the first.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < got.size(); ++k) {
      // Exact comparison on purpose: EXPECT_NEAR with any usual margin would let -1e-300 come back
      // as 0.
      EXPECT_EQ(got[k].x, want[k].x);
      EXPECT_EQ(got[k].y, want[k].y);
      EXPECT_EQ(got[k].bulge, want[k].bulge);
    }
  }
}

// One string as its bytes stand in a DXF file, the code page named in the header, and the UTF-8 it
// must become.
struct DecodeCase {
  const char* name;
  std::string raw;
  const char* codePage;
  std::string utf8;
  bool encodesBack;  // the bytes come back from the UTF-8 (not for UTF-8 input, escapes, bytes that mean nothing)
};

// Test logs name the row, not its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class CodePages : public testing::TestWithParam<DecodeCase> {};

// The page's name is matched whatever its case, as one row writes "ansi_1252". Bytes that already
// form UTF-8 are kept even if the header names another page. An escape of \U+ and four hex digits
// becomes its character, and a byte the page leaves undefined, such as 0x81 in 1252, becomes
// U+FFFD.
TEST_P(CodePages, DecodeToUtf8AndEncodeBack) {
  const DecodeCase& c = GetParam();
  const CodePage* page = findCodePage(c.codePage);
  // Stops here if the page is unknown, since encodeInCodePage is given the dereferenced pointer.
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(decodeDxfString(c.raw, page), c.utf8);
  if (c.encodesBack) {
    // Going back, the euro sign must become the single byte 0x80 again and not its three UTF-8
    // bytes.
    EXPECT_EQ(encodeInCodePage(c.utf8, *page), c.raw);
  }
}

// "\xDF" "en" keeps the hex escape from swallowing the letters after it.
const DecodeCase kDecodeCases[] = {
    {"Cp1252EszettAndEuroSign",
     "Au\xDF"
     "en \x80",
     "ansi_1252",
     "Au\u00DF"
     "en \u20AC",
     true},
    {"Cp1251Cyrillic", "\xCA\xEE\xED\xF2\xF3\xF0", "ANSI_1251", "\u041A\u043E\u043D\u0442\u0443\u0440", true},
    {"Utf8BytesWhateverTheHeaderSays",
     "Au\u00DF"
     "en",
     "ANSI_1252",
     "Au\u00DF"
     "en",
     false},
    {"UnicodeEscape", "\\U+5916\\U+5F62 x", "ANSI_1252", "\u5916\u5F62 x", false},
    {"Cp1252UndefinedByteIsReplaced", "a\x81", "ANSI_1252", "a\uFFFD", false},
};

INSTANTIATE_TEST_SUITE_P(Strings, CodePages, testing::ValuesIn(kDecodeCases),
                         [](const testing::TestParamInfo<DecodeCase>& row) { return row.param.name; });

TEST(CodePages, CharacterOutsideThePageCannotBeEncodedAndUnknownPagesAreNull) {
  // A character the page lacks gives a result that tests as false, rather than a substitute such
  // as a question mark; callers have to check it before use.
  EXPECT_FALSE(encodeInCodePage("\u5916", *findCodePage("ANSI_1252")));
  // An unknown page gives a null pointer, not an error, so the caller must check for it.
  EXPECT_EQ(findCodePage("ANSI_936"), nullptr);
}

// Reversing a segment moves its bulge to the vertex at its other end and changes the sign: the
// piece from (0, 0) to (4, 0) with bulge 0.3 becomes one from (4, 0) to (0, 0) with -0.3. Doing it
// twice must undo both steps.
TEST(Chaining, ReversingTwiceGivesThePolylineBackAndTurnsTheAreaOver) {
  for (const bool closed : {true, false}) {
    SCOPED_TRACE(closed);
    const Polyline p{closed, {{0, 0, 0.3}, {4, 0, -0.2}, {4, 3, 0.5}, {0, 3, 0}}};
    const Polyline back = reversedPolyline(p);
    const Polyline again = reversedPolyline(back);
    ASSERT_EQ(again.vertices.size(), p.vertices.size());
    for (std::size_t i = 0; i < p.vertices.size(); ++i) {
      // In an open polyline no segment starts at the last vertex, so a bulge there means nothing
      // and 0 is expected.
      expectVertex(again.vertices[i], p.vertices[i].x, p.vertices[i].y,
                   closed || i + 1 < p.vertices.size() ? p.vertices[i].bulge : 0);
    }
    // An open polyline encloses nothing, so the area is compared for the closed one alone.
    if (closed) {
      EXPECT_NEAR(signedArea(back), -signedArea(p), 1e-12);
    }
  }
}

TEST(DxfReader, RecognisesDxfTextByItsFirstGroup) {
  EXPECT_TRUE(looksLikeDxf("  0\r\nSECTION\r\n  2\r\nHEADER\r\n"));
  // A UTF-8 byte order mark may come before the first group code. The string is split in two so
  // that the hex escape ends before the digit 0, which it would otherwise take in.
  EXPECT_TRUE(
      looksLikeDxf("\xEF\xBB\xBF"
                   "0\nSECTION\n"));
  // Group 999 is a comment; it is passed over with its value in the search for the first real
  // group.
  EXPECT_TRUE(looksLikeDxf("999\ncomment\n0\nSECTION\n"));
  EXPECT_FALSE(looksLikeDxf("{\"polylines\": []}"));
  // The code and its value must be on separate lines, so this is no DXF although the words are
  // right.
  EXPECT_FALSE(looksLikeDxf("0 SECTION\n"));
}

// The names of the two lists become the layers of their polylines. The boundary's vertices have
// two numbers and the hole's three, as the bulge may be left out.
TEST(JsonFormat, CombineOutputReadsAsBoundariesThenHoles) {
  const Drawing d = parseJsonDrawing(
      R"({"boundaries": [{"closed": true, "vertices": [[0,0],[4,0],[4,4]]}],
          "holes": [{"closed": true, "vertices": [[1,1,0],[2,1,0],[2,2,0]]}]})",
      "t.json", 1e-5);
  ASSERT_EQ(d.polylines.size(), 2u);
  EXPECT_EQ(d.polylines[0].layer, "boundaries");
  EXPECT_EQ(d.polylines[1].layer, "holes");
}

TEST(JsonFormat, SchemaFaultsNameThePlace) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {R"([1, 2])", "expected a JSON object"},
      {R"({"lines": []})", "missing \"polylines\""},
      {R"({"polylines": [{"vertices": [[0, 0], [1]]}]})", "polylines[0].vertices[1]: expected [x, y]"},
      {R"({"polylines": [{"closed": 1, "vertices": []}]})", "polylines[0].closed"},
      {R"({"polylines": [{"closed": true}]})", "missing \"vertices\""},
      {R"({"polylines": [{"closed": true, "vertices": []}]})", "at least 2 vertices, this one has 0"},
      {"{\"polylines\": [\n{\"vertices\": [[0, 0], [1, 2e400]]}]}", "line 2: non-finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Stays empty if nothing is thrown, and then the search below fails, so a text wrongly
    // accepted is caught.
    std::string message;
    try {
      parseJsonDrawing(c.text, "t.json", 1e-5);
    } catch (const ToolError& e) {
      message = e.what();
    }
    EXPECT_NE(message.find(c.expected), std::string::npos) << message;
  }
}

TEST(JsonFormat, WrittenNumbersReadBackExactly) {
  Drawing d;
  // Hard values for a number format: -1e-310 is subnormal, below the smallest normal double of
  // about 2.2e-308, and the one after 1.0 needs 17 digits, 1.0000000000000002. The 2.5 is the
  // polyline's own distance and must travel with it.
  d.polylines.push_back(DrawingPolyline{
      Polyline{false, {{0.1, -1e-310, std::nextafter(1.0, 2.0)}, {1e300, 2.0 / 3, -0.0}}}, "", 2.5, {}});
  const Drawing back = parseJsonDrawing(writeJsonDrawing(d), "t.json", 1e-5);
  ASSERT_EQ(back.polylines.size(), 1u);
  const auto& got = back.polylines[0].polyline.vertices;
  const auto& want = d.polylines[0].polyline.vertices;
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(got[k].x, want[k].x);
    EXPECT_EQ(got[k].y, want[k].y);
    // EXPECT_EQ takes -0.0 and 0.0 as equal, so for the second vertex the value counts, not the
    // sign of the zero.
    EXPECT_EQ(got[k].bulge, want[k].bulge);
  }
  EXPECT_EQ(back.polylines[0].distance, 2.5);
}

// Path data as programs write it tersely: numbers run together ("10-5",
// ".5.5"), arc flags without separators, implicit repeated commands. Each
// document is y-down and 100 mm high, so (x, y) is read as (x, 100 - y).
struct PathCase {
  std::string name;
  std::string d;
  std::vector<BulgeVertex> vertices;
  bool closed;
};

// In the first row "10-5.5.5-1" splits into 10, -5.5, .5 and -1: a sign or a second point starts a
// new number. So the points are (10, -5.5) and (0.5, -1), read as y = 105.5 and 101. In "1010 0"
// the flags are the single digits 1 and 0, followed by x = 10 and y = 0. Radii of 1 cannot span a
// chord of 10 and are scaled up to 5, which makes a half circle, so the bulge is 1 in size.
const std::vector<PathCase> kPathCases = {
    {"RunTogetherNumbers", "M0,0L10-5.5.5-1", {{0, 100, 0}, {10, 105.5, 0}, {0.5, 101, 0}}, false},
    {"ImplicitLinesAfterMove", "m 1 1 2 0 0 2 z", {{1, 99, 0}, {3, 99, 0}, {3, 97, 0}}, true},
    {"HorizontalAndVerticalRelative",
     "M 5 5 h 10 v 10 H 5 Z",
     {{5, 95, 0}, {15, 95, 0}, {15, 85, 0}, {5, 85, 0}},
     true},
    // Sweep flag 0 turns counter-clockwise as seen on the page, and the
    // drawing, read the right way up, turns the same way: a positive bulge.
    {"ArcFlagsWithoutSeparators", "M0 0a5 5 0 1010 0", {{0, 100, 1}, {10, 100, 0}}, false},
    {"ArcTooSmallIsScaledUp", "M0 0 A 1 1 0 0 1 10 0", {{0, 100, -1}, {10, 100, 0}}, false},
    {"ZeroRadiusArcIsALine", "M0 0 A 0 5 0 0 0 10 0", {{0, 100, 0}, {10, 100, 0}}, false},
};

class SvgPaths : public testing::TestWithParam<PathCase> {};

// 100 mm for 100 viewBox units makes one unit one millimetre, so the numbers of the path come
// through unscaled and just y is turned over.
TEST_P(SvgPaths, PathDataReadsAsSvgDefinesIt) {
  const std::string text =
      "<svg xmlns='http://www.w3.org/2000/svg' width='100mm' height='100mm' "
      "viewBox='0 0 100 100'><path d='" +
      GetParam().d + "'/></svg>";
  const auto result = parseSvg(text, "t.svg", {});
  ASSERT_EQ(result.drawing.polylines.size(), 1u);
  const Polyline& p = result.drawing.polylines[0].polyline;
  EXPECT_EQ(p.closed, GetParam().closed);
  // Must stop the test on a mismatch, since the loop indexes the expected list by the size of the
  // one read.
  ASSERT_EQ(p.vertices.size(), GetParam().vertices.size());
  for (std::size_t i = 0; i < p.vertices.size(); ++i) {
    const BulgeVertex& want = GetParam().vertices[i];
    EXPECT_NEAR(p.vertices[i].x, want.x, 1e-9);
    EXPECT_NEAR(p.vertices[i].y, want.y, 1e-9);
    EXPECT_NEAR(p.vertices[i].bulge, want.bulge, 1e-9);
  }
}

INSTANTIATE_TEST_SUITE_P(Data, SvgPaths, testing::ValuesIn(kPathCases),
                         [](const testing::TestParamInfo<PathCase>& row) { return row.param.name; });

TEST(SvgReader, MalformedDocumentsAreErrorsThatSayWhere) {
  // Gives the message of the ToolError, or an empty string if the document is read, in which no
  // expected text is found.
  const auto errorIn = [](const std::string& text) {
    try {
      parseSvg(text, "t.svg", {});
    } catch (const ToolError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  // The L has an x but no y. The other faults are an unknown transform, named with its line, an
  // attribute whose quote is not closed, and a root element other than svg.
  EXPECT_NE(errorIn("<svg><path d='M 0 0 L 5'/></svg>").find("malformed path data"), std::string::npos);
  EXPECT_NE(errorIn("<svg>\n<g transform='wobble(3)'><path d='M0 0 L1 1'/></g></svg>").find("line 2"),
            std::string::npos);
  EXPECT_NE(errorIn("<svg><path d='M0 0 L1 1></svg>").find("malformed SVG"), std::string::npos);
  EXPECT_NE(errorIn("<html></html>").find("not an SVG document"), std::string::npos);
  // What is only defined, hidden or not a shape draws nothing.
  const auto quiet = parseSvg(
      "<svg><defs><circle r='3'/></defs><rect width='4' height='4' display='none'/>"
      "<text>hi</text><path d='M0 0 L1 1'/><use href='#a'/></svg>",
      "t.svg", {});
  // Just the path is left. The circle is only defined and the rect is not displayed.
  EXPECT_EQ(quiet.drawing.polylines.size(), 1u);
  // The text, the defs and the hidden rect are passed over without a count, whereas the use is
  // reported, since it could have drawn something.
  EXPECT_EQ(describeSkipped(quiet.skipped), "skipped 1 use");
}

}  // namespace
}  // namespace polyarc
