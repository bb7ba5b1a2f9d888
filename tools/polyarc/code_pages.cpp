// Decoding DXF strings to UTF-8 and encoding them back into a code page.
#include "code_pages.h"

#include <charconv>
#include <cstdint>

namespace polyarc {

namespace {

// Writes c in the shortest of the four UTF-8 forms. For example 0xE9 is below 0x800, so it gives
// 0xC0 | 3 = C3 and 0x80 | 0x29 = A9. The value itself is not checked here: expandEscapes filters
// out surrogates before it calls.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of the UTF-8 sequence at text[i] and its code point, or 0 when
// the bytes there are not well-formed UTF-8 (overlong forms and surrogates
// included).
std::size_t utf8Sequence(std::string_view text, std::size_t i, char32_t& c) {
  // Plain char may be signed, and bytes from 0x80 up would then be negative and fail the
  // comparisons and masks below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    c = b0;
    return 1;
  }
  std::size_t length = 0;
  // The smallest code point that really needs this length. C0 80, for instance, decodes to 0,
  // which is below 0x80, so it is refused as overlong.
  char32_t minimum = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, c = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, c = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, c = b0 & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before the loop reads its continuation
  // bytes.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

// Replaces \U+XXXX (four hex digits) with its character.
std::string expandEscapes(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Seven characters make an escape: the backslash, U, + and four digits. The length is tested
    // first so that the later indexes stay inside the text.
    if (text[i] == '\\' && i + 7 <= text.size() && (text[i + 1] == 'U' || text[i + 1] == 'u') && text[i + 2] == '+') {
      unsigned value = 0;
      const char* first = text.data() + i + 3;
      // from_chars stops at the first character that is no hex digit, so the test of ptr is what
      // refuses an escape with fewer than four digits.
      const auto parsed = std::from_chars(first, first + 4, value, 16);
      // A lone surrogate has no UTF-8 form; such an escape stays as written.
      if (parsed.ec == std::errc() && parsed.ptr == first + 4 && (value < 0xD800 || value > 0xDFFF)) {
        appendUtf8(out, static_cast<char32_t>(value));
        // Skips six characters, and the loop's own ++i skips the seventh.
        i += 6;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    // Only a to z are folded, without the locale, so the bytes of other UTF-8 characters have to
    // match exactly.
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool isValidUtf8(std::string_view text) {
  char32_t c = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8Sequence(text, i, c);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

std::string decodeDxfString(std::string_view raw, const CodePage* page) {
  std::string text;
  if (isValidUtf8(raw)) {
    text = std::string(raw);
  } else {
    for (const char ch : raw) {
      const auto b = static_cast<unsigned char>(ch);
      if (b < 0x80) {
        text += ch;
      } else {
        const char16_t c = page != nullptr ? page->high[b - 0x80] : 0;
        appendUtf8(text, c != 0 ? c : U'\uFFFD');
      }
    }
  }
  // Escapes are expanded after decoding, so they work in both encodings, and the text is UTF-8 by
  // now, where a backslash byte is never part of a longer character.
  return text.find('\\') == std::string::npos ? text : expandEscapes(text);
}

std::optional<std::string> encodeInCodePage(std::string_view text, const CodePage& page) {
  std::string out;
  char32_t c = 0;
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = utf8Sequence(text, i, c);
    if (length == 0) return std::nullopt;
    i += length;
    if (c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    bool found = false;
    for (unsigned b = 0; b < 128 && !found; ++b) {
      // Unused entries hold 0 and cannot match, because c is at least 0x80 here. If two bytes
      // share a character, the lower one is written.
      if (page.high[b] == c) {
        out += static_cast<char>(0x80 + b);
        found = true;
      }
    }
    if (!found) return std::nullopt;
  }
  return out;
}

}  // namespace polyarc
