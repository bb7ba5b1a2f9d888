// The DXF writer. The layout follows what AutoCAD itself writes for R2000:
// every table and record carries a handle and its owner's handle, model and
// paper space each have a block record, a block and a layout object, and the
// root dictionary owns the group and layout dictionaries.
#include "dxf_writer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace polyarc {

namespace {

struct Writer {
  std::string out;
  unsigned next = 0x10;

  unsigned handle() { return next++; }

  static std::string hex(unsigned h) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%X", h);
    return buffer;
  }

  void group(int code, const std::string& value) {
    out += std::to_string(code);
    out += '\n';
    out += value;
    out += '\n';
  }
  void group(int code, const char* value) { group(code, std::string(value)); }
  void group(int code, int value) { group(code, std::to_string(value)); }
  void number(int code, double value) {
    std::string text = formatNumber(value);
    // Real-valued groups are written with a decimal point, as CAD programs do.
    if (text.find_first_of(".eE") == std::string::npos) text += ".0";
    group(code, text);
  }
  void handleGroup(int code, unsigned h) { group(code, hex(h)); }

  void point(int code, double x, double y, double z) {
    number(code, x);
    number(code + 10, y);
    number(code + 20, z);
  }

  void beginTable(const char* name, unsigned h, int count) {
    group(0, "TABLE");
    group(2, name);
    handleGroup(5, h);
    handleGroup(330, 0);
    group(100, "AcDbSymbolTable");
    group(70, count);
  }
  void beginRecord(const char* kind, unsigned h, unsigned owner, const char* subclass) {
    group(0, kind);
    handleGroup(5, h);
    handleGroup(330, owner);
    group(100, "AcDbSymbolTableRecord");
    group(100, subclass);
  }
};

// AutoCAD colour numbers for the layers: blue, red, green, magenta, cyan, ...
int layerColour(std::size_t index) {
  static const int colours[] = {5, 1, 3, 6, 4, 30, 2, 140, 200, 8};
  return colours[index % (sizeof colours / sizeof colours[0])];
}

// Characters AutoCAD does not allow in layer names become '_'.
std::string layerName(const std::string& name) {
  if (name.empty()) return "0";
  std::string clean = name;
  for (char& c : clean) {
    if (std::string_view("<>/\\\":;?*|=`").find(c) != std::string_view::npos || c == '\n' || c == '\r') c = '_';
  }
  return clean;
}

}  // namespace

std::string writeDxf(const std::vector<DrawingPolyline>& polylines) {
  std::vector<std::string> layers{"0"};
  for (const DrawingPolyline& p : polylines) {
    const std::string name = layerName(p.layer);
    bool known = false;
    for (const std::string& l : layers) known = known || l == name;
    if (!known) layers.push_back(name);
  }

  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  bool any = false;
  for (const DrawingPolyline& p : polylines) {
    for (const BulgeVertex& v : p.polyline.vertices) {
      minX = any ? std::min(minX, v.x) : v.x;
      minY = any ? std::min(minY, v.y) : v.y;
      maxX = any ? std::max(maxX, v.x) : v.x;
      maxY = any ? std::max(maxY, v.y) : v.y;
      any = true;
    }
  }

  Writer w;
  const unsigned vportTable = w.handle(), ltypeTable = w.handle(), layerTable = w.handle(), styleTable = w.handle(),
                 viewTable = w.handle(), ucsTable = w.handle(), appidTable = w.handle(), dimstyleTable = w.handle(),
                 blockRecordTable = w.handle();
  const unsigned vportActive = w.handle(), ltByBlock = w.handle(), ltByLayer = w.handle(), ltContinuous = w.handle(),
                 styleStandard = w.handle(), appidAcad = w.handle(), dimstyleStandard = w.handle(),
                 modelRecord = w.handle(), paperRecord = w.handle(), modelBlock = w.handle(), modelEnd = w.handle(),
                 paperBlock = w.handle(), paperEnd = w.handle(), rootDictionary = w.handle(),
                 groupDictionary = w.handle(), layoutDictionary = w.handle(), modelLayout = w.handle(),
                 paperLayout = w.handle();
  std::vector<unsigned> layerHandles;
  for (std::size_t i = 0; i < layers.size(); ++i) layerHandles.push_back(w.handle());
  std::vector<unsigned> entityHandles;
  for (std::size_t i = 0; i < polylines.size(); ++i) entityHandles.push_back(w.handle());

  // HEADER
  w.group(0, "SECTION");
  w.group(2, "HEADER");
  w.group(9, "$ACADVER");
  w.group(1, "AC1015");
  w.group(9, "$DWGCODEPAGE");
  w.group(3, "ANSI_1252");
  w.group(9, "$INSBASE");
  w.point(10, 0.0, 0.0, 0.0);
  w.group(9, "$EXTMIN");
  w.point(10, minX, minY, 0.0);
  w.group(9, "$EXTMAX");
  w.point(10, maxX, maxY, 0.0);
  w.group(9, "$INSUNITS");
  w.group(70, 0);
  w.group(9, "$HANDSEED");
  w.group(5, Writer::hex(w.next));
  w.group(0, "ENDSEC");

  w.group(0, "SECTION");
  w.group(2, "CLASSES");
  w.group(0, "ENDSEC");

  // TABLES
  w.group(0, "SECTION");
  w.group(2, "TABLES");

  w.beginTable("VPORT", vportTable, 1);
  w.beginRecord("VPORT", vportActive, vportTable, "AcDbViewportTableRecord");
  w.group(2, "*Active");
  w.group(70, 0);
  w.number(10, 0.0);
  w.number(20, 0.0);
  w.number(11, 1.0);
  w.number(21, 1.0);
  w.number(12, any ? (minX + maxX) / 2 : 0.0);
  w.number(22, any ? (minY + maxY) / 2 : 0.0);
  w.number(13, 0.0);
  w.number(23, 0.0);
  w.number(14, 1.0);
  w.number(24, 1.0);
  w.number(15, 1.0);
  w.number(25, 1.0);
  w.number(16, 0.0);
  w.number(26, 0.0);
  w.number(36, 1.0);
  w.number(17, 0.0);
  w.number(27, 0.0);
  w.number(37, 0.0);
  w.number(40, any ? std::max(maxY - minY, 1e-9) * 1.1 : 1.0);
  w.number(41, 1.5);
  w.number(42, 50.0);
  w.group(0, "ENDTAB");

  w.beginTable("LTYPE", ltypeTable, 3);
  const std::pair<const char*, unsigned> linetypes[] = {
      {"ByBlock", ltByBlock}, {"ByLayer", ltByLayer}, {"Continuous", ltContinuous}};
  for (const auto& [name, h] : linetypes) {
    w.beginRecord("LTYPE", h, ltypeTable, "AcDbLinetypeTableRecord");
    w.group(2, name);
    w.group(70, 0);
    w.group(3, h == ltContinuous ? "Solid line" : "");
    w.group(72, 65);
    w.group(73, 0);
    w.number(40, 0.0);
  }
  w.group(0, "ENDTAB");

  w.beginTable("LAYER", layerTable, static_cast<int>(layers.size()));
  for (std::size_t i = 0; i < layers.size(); ++i) {
    w.beginRecord("LAYER", layerHandles[i], layerTable, "AcDbLayerTableRecord");
    w.group(2, layers[i]);
    w.group(70, 0);
    w.group(62, i == 0 ? 7 : layerColour(i - 1));
    w.group(6, "Continuous");
    w.group(370, -3);
    w.handleGroup(390, 0);
  }
  w.group(0, "ENDTAB");

  w.beginTable("STYLE", styleTable, 1);
  w.beginRecord("STYLE", styleStandard, styleTable, "AcDbTextStyleTableRecord");
  w.group(2, "Standard");
  w.group(70, 0);
  w.number(40, 0.0);
  w.number(41, 1.0);
  w.number(50, 0.0);
  w.group(71, 0);
  w.number(42, 2.5);
  w.group(3, "txt");
  w.group(4, "");
  w.group(0, "ENDTAB");

  w.beginTable("VIEW", viewTable, 0);
  w.group(0, "ENDTAB");
  w.beginTable("UCS", ucsTable, 0);
  w.group(0, "ENDTAB");

  w.beginTable("APPID", appidTable, 1);
  w.beginRecord("APPID", appidAcad, appidTable, "AcDbRegAppTableRecord");
  w.group(2, "ACAD");
  w.group(70, 0);
  w.group(0, "ENDTAB");

  // The dimension style table has its own subclass and hands out handles with 105.
  w.group(0, "TABLE");
  w.group(2, "DIMSTYLE");
  w.handleGroup(5, dimstyleTable);
  w.handleGroup(330, 0);
  w.group(100, "AcDbSymbolTable");
  w.group(70, 1);
  w.group(100, "AcDbDimStyleTable");
  w.group(71, 0);
  w.group(0, "DIMSTYLE");
  w.handleGroup(105, dimstyleStandard);
  w.handleGroup(330, dimstyleTable);
  w.group(100, "AcDbSymbolTableRecord");
  w.group(100, "AcDbDimStyleTableRecord");
  w.group(2, "Standard");
  w.group(70, 0);
  w.group(0, "ENDTAB");

  w.beginTable("BLOCK_RECORD", blockRecordTable, 2);
  w.beginRecord("BLOCK_RECORD", modelRecord, blockRecordTable, "AcDbBlockTableRecord");
  w.group(2, "*Model_Space");
  w.handleGroup(340, modelLayout);
  w.beginRecord("BLOCK_RECORD", paperRecord, blockRecordTable, "AcDbBlockTableRecord");
  w.group(2, "*Paper_Space");
  w.handleGroup(340, paperLayout);
  w.group(0, "ENDTAB");
  w.group(0, "ENDSEC");

  // BLOCKS: the two layout blocks, empty (model space entities live in ENTITIES).
  w.group(0, "SECTION");
  w.group(2, "BLOCKS");
  const struct {
    unsigned block, end, record;
    const char* name;
  } blocks[] = {{modelBlock, modelEnd, modelRecord, "*Model_Space"},
                {paperBlock, paperEnd, paperRecord, "*Paper_Space"}};
  for (const auto& b : blocks) {
    w.group(0, "BLOCK");
    w.handleGroup(5, b.block);
    w.handleGroup(330, b.record);
    w.group(100, "AcDbEntity");
    w.group(8, "0");
    w.group(100, "AcDbBlockBegin");
    w.group(2, b.name);
    w.group(70, 0);
    w.point(10, 0.0, 0.0, 0.0);
    w.group(3, b.name);
    w.group(1, "");
    w.group(0, "ENDBLK");
    w.handleGroup(5, b.end);
    w.handleGroup(330, b.record);
    w.group(100, "AcDbEntity");
    w.group(8, "0");
    w.group(100, "AcDbBlockEnd");
  }
  w.group(0, "ENDSEC");

  // ENTITIES
  w.group(0, "SECTION");
  w.group(2, "ENTITIES");
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    const Polyline& p = polylines[i].polyline;
    w.group(0, "LWPOLYLINE");
    w.handleGroup(5, entityHandles[i]);
    w.handleGroup(330, modelRecord);
    w.group(100, "AcDbEntity");
    w.group(8, layerName(polylines[i].layer));
    w.group(100, "AcDbPolyline");
    w.group(90, static_cast<int>(p.vertices.size()));
    w.group(70, p.closed ? 1 : 0);
    for (const BulgeVertex& v : p.vertices) {
      w.number(10, v.x);
      w.number(20, v.y);
      if (v.bulge != 0.0) w.number(42, v.bulge);
    }
  }
  w.group(0, "ENDSEC");

  // OBJECTS: root dictionary -> group and layout dictionaries -> two layouts.
  w.group(0, "SECTION");
  w.group(2, "OBJECTS");
  w.group(0, "DICTIONARY");
  w.handleGroup(5, rootDictionary);
  w.handleGroup(330, 0);
  w.group(100, "AcDbDictionary");
  w.group(281, 1);
  w.group(3, "ACAD_GROUP");
  w.handleGroup(350, groupDictionary);
  w.group(3, "ACAD_LAYOUT");
  w.handleGroup(350, layoutDictionary);
  w.group(0, "DICTIONARY");
  w.handleGroup(5, groupDictionary);
  w.handleGroup(330, rootDictionary);
  w.group(100, "AcDbDictionary");
  w.group(281, 1);
  w.group(0, "DICTIONARY");
  w.handleGroup(5, layoutDictionary);
  w.handleGroup(330, rootDictionary);
  w.group(100, "AcDbDictionary");
  w.group(281, 1);
  w.group(3, "Model");
  w.handleGroup(350, modelLayout);
  w.group(3, "Layout1");
  w.handleGroup(350, paperLayout);
  const struct {
    unsigned layout, record;
    const char* name;
    int flags, order;
  } layouts[] = {{modelLayout, modelRecord, "Model", 1, 0}, {paperLayout, paperRecord, "Layout1", 0, 1}};
  for (const auto& l : layouts) {
    w.group(0, "LAYOUT");
    w.handleGroup(5, l.layout);
    w.handleGroup(330, layoutDictionary);
    w.group(100, "AcDbPlotSettings");
    w.group(1, "");
    w.group(2, "none_device");
    w.group(4, "");
    w.group(6, "");
    for (int code = 40; code <= 49; ++code) w.number(code, 0.0);
    w.number(140, 0.0);
    w.number(141, 0.0);
    w.number(142, 1.0);
    w.number(143, 1.0);
    w.group(70, 688);
    w.group(72, 0);
    w.group(73, 0);
    w.group(74, 5);
    w.group(7, "");
    w.group(75, 16);
    w.number(147, 1.0);
    w.number(148, 0.0);
    w.number(149, 0.0);
    w.group(100, "AcDbLayout");
    w.group(1, l.name);
    w.group(70, l.flags);
    w.group(71, l.order);
    w.number(10, 0.0);
    w.number(20, 0.0);
    w.number(11, 420.0);
    w.number(21, 297.0);
    w.point(12, 0.0, 0.0, 0.0);
    w.point(14, any ? minX : 0.0, any ? minY : 0.0, 0.0);
    w.point(15, any ? maxX : 0.0, any ? maxY : 0.0, 0.0);
    w.number(146, 0.0);
    w.point(13, 0.0, 0.0, 0.0);
    w.point(16, 1.0, 0.0, 0.0);
    w.point(17, 0.0, 1.0, 0.0);
    w.group(76, 0);
    w.handleGroup(330, l.record);
  }
  w.group(0, "ENDSEC");
  w.group(0, "EOF");
  return std::move(w.out);
}

}  // namespace polyarc
