// The DXF writer, one function per section. The layout follows what AutoCAD
// itself writes for R2000: every table and record carries a handle and its
// owner's handle, model and paper space each have a block record, a block and
// a layout object, and the root dictionary owns the group and layout
// dictionaries.
#include "dxf_writer.h"

#include "code_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>
#include <utility>

namespace polyarc {

namespace {

// Turns a list of polylines into the text of a complete DXF drawing, built up in one string as
// alternating code and value lines. writeDxf picks the encoding, makePlan then hands out the
// handles and gathers layers and extents, and the section functions append their parts in file
// order from that fixed plan. Planning has to come first, because early records refer to handles
// of objects written much later and the header states the next free handle. The state they share
// is the growing text, the handle counter and the code page.
struct Writer {
  std::string out;
  // Counting starts above 0 because handle 0 is written as the owner of objects that have none,
  // such as the tables and the root dictionary.
  unsigned next = 0x10;
  const CodePage* page = nullptr;  // null: UTF-8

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
  // A name in the file's encoding (the writer chose one that holds them all).
  void text(int code, const std::string& value) {
    // chooseEncoding has already tried the cleaned layer name of every polyline against this page,
    // so the fallback to the raw value is not expected to be used for them.
    group(code, page == nullptr ? value : encodeInCodePage(value, *page).value_or(value));
  }
  // Digits with neither a point nor an exponent gain ".0": 7 becomes 7.0, while 2.5 and 1e-09 stay
  // as they are.
  void number(int code, double value) {
    std::string digits = formatNumber(value);
    // Real-valued groups are written with a decimal point, as CAD programs do.
    if (digits.find_first_of(".eE") == std::string::npos) digits += ".0";
    group(code, digits);
  }
  void handleGroup(int code, unsigned h) { group(code, hex(h)); }

  // DXF spreads a point over three codes ten apart, so code 12 writes x under 12, y under 22 and z
  // under 32.
  void point(int code, double x, double y, double z) {
    number(code, x);
    number(code + 10, y);
    number(code + 20, z);
  }

  // Writes the table head, with h as the table's own handle and 0 as its owner. The caller
  // supplies the record count up front, so it must be kept in step with the records that follow,
  // and the caller also writes the closing ENDTAB.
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
  void beginSection(const char* name) {
    group(0, "SECTION");
    group(2, name);
  }
  void endSection() { group(0, "ENDSEC"); }
};

// AutoCAD colour numbers for new layers: blue, red, green, magenta, cyan, ...
int layerColour(std::size_t index) {
  static const int colours[] = {5, 1, 3, 6, 4, 30, 2, 140, 200, 8};
  // The palette repeats after ten layers: index 0 gives 5, index 9 gives 8 and index 10 gives 5
  // again.
  return colours[index % (sizeof colours / sizeof colours[0])];
}

// Characters AutoCAD does not allow in layer names become '_'.
std::string layerName(const std::string& name) {
  // An empty name falls back to layer "0", which Plan always holds.
  if (name.empty()) return "0";
  std::string clean = name;
  for (char& c : clean) {
    // The test goes byte by byte, which leaves UTF-8 names intact because bytes of multi-byte
    // characters are never ASCII. Line breaks are replaced too, since a value must stay on one
    // line or the code and value pairs after it would shift. Different names can end up equal:
    // "a/b" and "a:b" both become "a_b" and share one layer.
    if (std::string_view("<>/\\\":;?*|=`").find(c) != std::string_view::npos || c == '\n' || c == '\r') c = '_';
  }
  return clean;
}

struct Extents {
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  // Tells a drawing without vertices from one whose box really is a point at the origin.
  bool any = false;
};

// Everything the sections share: the layers, the extents and the handles.
struct Plan {
  // Layers and colours run in parallel, with layerHandles filled to the same length later. Both
  // start with layer "0", so it is in the table even when no polyline uses it, and the empty
  // blocks can refer to it.
  std::vector<std::string> layers{"0"};
  std::vector<int> colours{7};
  Extents extents;
  // These handles have no value until the loop in makePlan sets them. A new one must be added both
  // here and to the list in that loop, or an indeterminate number would be written.
  unsigned vportTable, ltypeTable, layerTable, styleTable, viewTable, ucsTable, appidTable, dimstyleTable,
      blockRecordTable;
  unsigned vportActive, ltByBlock, ltByLayer, ltContinuous, styleStandard, appidAcad, dimstyleStandard, modelRecord,
      paperRecord, modelBlock, modelEnd, paperBlock, paperEnd, rootDictionary, groupDictionary, layoutDictionary,
      modelLayout, paperLayout;
  std::vector<unsigned> layerHandles;
  std::vector<unsigned> entityHandles;
};

// Collects the distinct layers and the vertex extents, then takes the handles from w in a fixed
// order: tables and single records, layers, entities. After it returns, nothing else draws a
// handle.
Plan makePlan(Writer& w, const std::vector<DrawingPolyline>& polylines, const DxfWriteOptions& options) {
  Plan plan;
  for (const DrawingPolyline& p : polylines) {
    const std::string name = layerName(p.layer);
    bool known = false;
    // Cleaned names are compared, so names that became equal in layerName make one table record.
    // The first spelling met is the one kept.
    for (const std::string& l : plan.layers) known = known || sameLetters(l, name);
    if (known) continue;
    plan.layers.push_back(name);
    // The new layer is already in the list and "0" takes the first place, hence minus 2: the first
    // added layer makes the size 2 and gets palette index 0, which is colour 5.
    int colour = layerColour(plan.layers.size() - 2);
    for (const LayerStyle& style : options.layerStyles) {
      // A style from the options overrides the palette. The loop runs on after a match, so the
      // last matching style wins. Layer "0" never gets here and keeps colour 7.
      if (sameLetters(style.name, name)) colour = style.colour;
    }
    plan.colours.push_back(colour);
  }
  Extents& e = plan.extents;
  for (const DrawingPolyline& p : polylines) {
    for (const BulgeVertex& v : p.polyline.vertices) {
      // The first vertex sets the box instead of being compared with the initial zeros. For x
      // values 5 and 9 the minimum is then 5, not 0.
      e.minX = e.any ? std::min(e.minX, v.x) : v.x;
      e.minY = e.any ? std::min(e.minY, v.y) : v.y;
      e.maxX = e.any ? std::max(e.maxX, v.x) : v.x;
      e.maxY = e.any ? std::max(e.maxY, v.y) : v.y;
      e.any = true;
    }
  }
  for (unsigned* h :
       {&plan.vportTable,       &plan.ltypeTable,  &plan.layerTable,     &plan.styleTable,       &plan.viewTable,
        &plan.ucsTable,         &plan.appidTable,  &plan.dimstyleTable,  &plan.blockRecordTable, &plan.vportActive,
        &plan.ltByBlock,        &plan.ltByLayer,   &plan.ltContinuous,   &plan.styleStandard,    &plan.appidAcad,
        &plan.dimstyleStandard, &plan.modelRecord, &plan.paperRecord,    &plan.modelBlock,       &plan.modelEnd,
        &plan.paperBlock,       &plan.paperEnd,    &plan.rootDictionary, &plan.groupDictionary,  &plan.layoutDictionary,
        &plan.modelLayout,      &plan.paperLayout}) {
    *h = w.handle();
  }
  for (std::size_t i = 0; i < plan.layers.size(); ++i) plan.layerHandles.push_back(w.handle());
  for (std::size_t i = 0; i < polylines.size(); ++i) plan.entityHandles.push_back(w.handle());
  return plan;
}

void writeHeader(Writer& w, const Plan& plan, const DxfWriteOptions& options) {
  const Extents& e = plan.extents;
  w.beginSection("HEADER");
  w.group(9, "$ACADVER");
  // The version has to agree with how the names are encoded: AC1021 (R2007) is read as UTF-8,
  // AC1015 (R2000) by the code page named below.
  w.group(1, w.page == nullptr ? "AC1021" : "AC1015");
  w.group(9, "$DWGCODEPAGE");
  // R2007 files are UTF-8; their code page entry is kept for older readers.
  w.group(3, w.page == nullptr ? "ANSI_1252" : w.page->name);
  w.group(9, "$INSBASE");
  w.point(10, 0.0, 0.0, 0.0);
  w.group(9, "$EXTMIN");
  w.point(10, e.minX, e.minY, 0.0);
  w.group(9, "$EXTMAX");
  w.point(10, e.maxX, e.maxY, 0.0);
  w.group(9, "$INSUNITS");
  // Without known units the value is 0, which means unitless.
  w.group(70, options.units.value_or(0));
  w.group(9, "$HANDSEED");
  // The seed must lie above every handle in the file, so that a program adding objects does not
  // reuse one. That holds because makePlan took them all before the header is written.
  w.group(5, Writer::hex(w.next));
  w.endSection();
  w.beginSection("CLASSES");
  w.endSection();
}

void writeTables(Writer& w, const Plan& plan) {
  const Extents& e = plan.extents;
  w.beginSection("TABLES");

  w.beginTable("VPORT", plan.vportTable, 1);
  w.beginRecord("VPORT", plan.vportActive, plan.vportTable, "AcDbViewportTableRecord");
  w.group(2, "*Active");
  w.group(70, 0);
  w.number(10, 0.0), w.number(20, 0.0);
  w.number(11, 1.0), w.number(21, 1.0);
  w.number(12, e.any ? (e.minX + e.maxX) / 2 : 0.0), w.number(22, e.any ? (e.minY + e.maxY) / 2 : 0.0);
  w.number(13, 0.0), w.number(23, 0.0);
  w.number(14, 1.0), w.number(24, 1.0);
  w.number(15, 1.0), w.number(25, 1.0);
  w.number(16, 0.0), w.number(26, 0.0), w.number(36, 1.0);
  w.number(17, 0.0), w.number(27, 0.0), w.number(37, 0.0);
  // View height is the drawing's height plus a tenth: y from 0 to 200 gives 220, centred on y 100.
  // The floor of 1e-9 keeps a flat horizontal drawing from getting a height of zero.
  w.number(40, e.any ? std::max(e.maxY - e.minY, 1e-9) * 1.1 : 1.0);
  w.number(41, 1.5);
  w.number(42, 50.0);
  w.group(0, "ENDTAB");

  w.beginTable("LTYPE", plan.ltypeTable, 3);
  const std::pair<const char*, unsigned> linetypes[] = {
      {"ByBlock", plan.ltByBlock}, {"ByLayer", plan.ltByLayer}, {"Continuous", plan.ltContinuous}};
  for (const auto& [name, h] : linetypes) {
    w.beginRecord("LTYPE", h, plan.ltypeTable, "AcDbLinetypeTableRecord");
    w.group(2, name);
    w.group(70, 0);
    w.group(3, h == plan.ltContinuous ? "Solid line" : "");
    w.group(72, 65);
    w.group(73, 0);
    w.number(40, 0.0);
  }
  w.group(0, "ENDTAB");

  w.beginTable("LAYER", plan.layerTable, static_cast<int>(plan.layers.size()));
  // The index ties name, colour and handle together, so the three vectors must keep the same
  // length and order.
  for (std::size_t i = 0; i < plan.layers.size(); ++i) {
    w.beginRecord("LAYER", plan.layerHandles[i], plan.layerTable, "AcDbLayerTableRecord");
    w.text(2, plan.layers[i]);
    w.group(70, 0);
    w.group(62, plan.colours[i]);
    w.group(6, "Continuous");
    w.group(370, -3);
    w.handleGroup(390, 0);
  }
  w.group(0, "ENDTAB");

  w.beginTable("STYLE", plan.styleTable, 1);
  w.beginRecord("STYLE", plan.styleStandard, plan.styleTable, "AcDbTextStyleTableRecord");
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

  w.beginTable("VIEW", plan.viewTable, 0);
  w.group(0, "ENDTAB");
  w.beginTable("UCS", plan.ucsTable, 0);
  w.group(0, "ENDTAB");

  w.beginTable("APPID", plan.appidTable, 1);
  w.beginRecord("APPID", plan.appidAcad, plan.appidTable, "AcDbRegAppTableRecord");
  w.group(2, "ACAD");
  w.group(70, 0);
  w.group(0, "ENDTAB");

  // The dimension style table has its own subclass and hands out handles with 105.
  w.group(0, "TABLE");
  w.group(2, "DIMSTYLE");
  w.handleGroup(5, plan.dimstyleTable);
  w.handleGroup(330, 0);
  w.group(100, "AcDbSymbolTable");
  w.group(70, 1);
  w.group(100, "AcDbDimStyleTable");
  w.group(71, 0);
  w.group(0, "DIMSTYLE");
  w.handleGroup(105, plan.dimstyleStandard);
  w.handleGroup(330, plan.dimstyleTable);
  w.group(100, "AcDbSymbolTableRecord");
  w.group(100, "AcDbDimStyleTableRecord");
  w.group(2, "Standard");
  w.group(70, 0);
  w.group(0, "ENDTAB");

  w.beginTable("BLOCK_RECORD", plan.blockRecordTable, 2);
  w.beginRecord("BLOCK_RECORD", plan.modelRecord, plan.blockRecordTable, "AcDbBlockTableRecord");
  w.group(2, "*Model_Space");
  // Block record and layout point at each other: this handle belongs to a LAYOUT written later in
  // OBJECTS, which names the record in its closing 330 group.
  w.handleGroup(340, plan.modelLayout);
  w.beginRecord("BLOCK_RECORD", plan.paperRecord, plan.blockRecordTable, "AcDbBlockTableRecord");
  w.group(2, "*Paper_Space");
  w.handleGroup(340, plan.paperLayout);
  w.group(0, "ENDTAB");
  w.endSection();
}

// The two layout blocks, empty: model space entities live in ENTITIES.
void writeBlocks(Writer& w, const Plan& plan) {
  w.beginSection("BLOCKS");
  const struct {
    unsigned block, end, record;
    const char* name;
  } blocks[] = {{plan.modelBlock, plan.modelEnd, plan.modelRecord, "*Model_Space"},
                {plan.paperBlock, plan.paperEnd, plan.paperRecord, "*Paper_Space"}};
  // A block and its ENDBLK have handles of their own, but both are owned by the block record from
  // the tables, not by one another.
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
  w.endSection();
}

void writeEntities(Writer& w, const Plan& plan, const std::vector<DrawingPolyline>& polylines) {
  w.beginSection("ENTITIES");
  for (std::size_t i = 0; i < polylines.size(); ++i) {
    const Polyline& p = polylines[i].polyline;
    w.group(0, "LWPOLYLINE");
    // Handles are matched by position, so this must be the same list, in the same order, that
    // makePlan received.
    w.handleGroup(5, plan.entityHandles[i]);
    w.handleGroup(330, plan.modelRecord);
    w.group(100, "AcDbEntity");
    // The name goes through the same cleaning as in makePlan, otherwise the entity could refer to
    // a layer that is not in the table.
    w.text(8, layerName(polylines[i].layer));
    w.group(100, "AcDbPolyline");
    w.group(90, static_cast<int>(p.vertices.size()));
    w.group(70, p.closed ? 1 : 0);
    for (const BulgeVertex& v : p.vertices) {
      w.number(10, v.x);
      w.number(20, v.y);
      // A bulge belongs to the vertex just written and bends the segment that leaves it; 1 is a
      // half circle. Left out, it counts as 0, a straight segment, so it must follow its own
      // vertex and come before the next.
      if (v.bulge != 0.0) w.number(42, v.bulge);
    }
  }
  w.endSection();
}

// The root dictionary -> the group and layout dictionaries -> two layouts.
void writeObjects(Writer& w, const Plan& plan) {
  const Extents& e = plan.extents;
  w.beginSection("OBJECTS");
  w.group(0, "DICTIONARY");
  w.handleGroup(5, plan.rootDictionary);
  w.handleGroup(330, 0);
  w.group(100, "AcDbDictionary");
  w.group(281, 1);
  w.group(3, "ACAD_GROUP");
  w.handleGroup(350, plan.groupDictionary);
  w.group(3, "ACAD_LAYOUT");
  w.handleGroup(350, plan.layoutDictionary);
  w.group(0, "DICTIONARY");
  w.handleGroup(5, plan.groupDictionary);
  w.handleGroup(330, plan.rootDictionary);
  w.group(100, "AcDbDictionary");
  w.group(281, 1);
  w.group(0, "DICTIONARY");
  w.handleGroup(5, plan.layoutDictionary);
  w.handleGroup(330, plan.rootDictionary);
  w.group(100, "AcDbDictionary");
  w.group(281, 1);
  w.group(3, "Model");
  w.handleGroup(350, plan.modelLayout);
  w.group(3, "Layout1");
  w.handleGroup(350, plan.paperLayout);
  const struct {
    unsigned layout, record;
    const char* name;
    int flags, order;
  } layouts[] = {{plan.modelLayout, plan.modelRecord, "Model", 1, 0},
                 {plan.paperLayout, plan.paperRecord, "Layout1", 0, 1}};
  // The subclass markers give the codes their meaning: 1 and 70 occur under both AcDbPlotSettings
  // and AcDbLayout with different content, so groups must stay beneath their own marker. Likewise,
  // the first 330 is the owning dictionary and the last one the block record.
  for (const auto& l : layouts) {
    w.group(0, "LAYOUT");
    w.handleGroup(5, l.layout);
    w.handleGroup(330, plan.layoutDictionary);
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
    w.number(10, 0.0), w.number(20, 0.0);
    w.number(11, 420.0), w.number(21, 297.0);
    w.point(12, 0.0, 0.0, 0.0);
    w.point(14, e.any ? e.minX : 0.0, e.any ? e.minY : 0.0, 0.0);
    w.point(15, e.any ? e.maxX : 0.0, e.any ? e.maxY : 0.0, 0.0);
    w.number(146, 0.0);
    w.point(13, 0.0, 0.0, 0.0);
    w.point(16, 1.0, 0.0, 0.0);
    w.point(17, 0.0, 1.0, 0.0);
    w.group(76, 0);
    w.handleGroup(330, l.record);
  }
  w.endSection();
}

// The input's single-byte code page when every name fits it, else UTF-8 (null).
const CodePage* chooseEncoding(const std::vector<DrawingPolyline>& polylines, const DxfWriteOptions& options) {
  if (options.unicode) return nullptr;
  const CodePage* page = findCodePage(options.codePage);
  // An unknown or absent page name falls back to ANSI_1252, which findCodePage has to know, as the
  // result is dereferenced below.
  if (page == nullptr) page = findCodePage("ANSI_1252");
  for (const DrawingPolyline& p : polylines) {
    // One name that does not fit moves the whole file to UTF-8, because the header can declare
    // just one encoding. A Cyrillic layer name with ANSI_1252 does this.
    if (!encodeInCodePage(layerName(p.layer), *page)) return nullptr;
  }
  return page;
}

}  // namespace

// Carries units, encoding and layer styles over from a drawing, so that output made from it keeps
// them.
DxfWriteOptions writeOptionsFor(const Drawing& drawing) {
  DxfWriteOptions options;
  options.units = drawing.units;
  options.codePage = drawing.codePage;
  options.unicode = drawing.unicode;
  options.layerStyles = drawing.layers;
  return options;
}

std::string writeDxf(const std::vector<DrawingPolyline>& polylines, const DxfWriteOptions& options) {
  Writer w;
  // The page must be set before any section is written, since both the header and the layer names
  // depend on it.
  w.page = chooseEncoding(polylines, options);
  const Plan plan = makePlan(w, polylines, options);
  writeHeader(w, plan, options);
  writeTables(w, plan);
  writeBlocks(w, plan);
  writeEntities(w, plan, polylines);
  writeObjects(w, plan);
  w.group(0, "EOF");
  // A member of a local object is not moved implicitly on return, so without the move the whole
  // text would be copied.
  return std::move(w.out);
}

}  // namespace polyarc
