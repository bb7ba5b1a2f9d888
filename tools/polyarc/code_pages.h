// Text encodings of DXF files: files before R2007 hold bytes in the code page
// their header names ($DWGCODEPAGE), later ones hold UTF-8; both may spell a
// character as \U+XXXX. The tool works in UTF-8 and converts at the edges.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace polyarc {

// A single-byte code page: ASCII below 0x80, `high[b - 0x80]` above (0 where
// the byte means nothing).
struct CodePage {
  const char* name;  // as $DWGCODEPAGE spells it, e.g. "ANSI_1252"
  const char16_t* high;
};

// The code page of that name (case ignored), or null when the tool has no
// table for it (the multi-byte Asian code pages, DOS code pages).
const CodePage* findCodePage(std::string_view name);

// ASCII letters compared without case; DXF names (layers, blocks, code pages)
// are case-insensitive.
bool sameLetters(std::string_view a, std::string_view b);

bool isValidUtf8(std::string_view text);

// A string value of a DXF file as UTF-8. Text that is already valid UTF-8 is
// kept (some programs write UTF-8 whatever the header says); otherwise each
// byte is read in `page` (null: bytes that mean nothing become U+FFFD).
// \U+XXXX escapes become their characters.
std::string decodeDxfString(std::string_view raw, const CodePage* page);

// `text` (UTF-8) in the bytes of `page`, or nothing when a character has no
// byte there.
std::optional<std::string> encodeInCodePage(std::string_view text, const CodePage& page);

}  // namespace polyarc
