/*
 * Carries byte strings into QString and back without losing a byte. ToQt decodes UTF-8 by hand and
 * escapes what it cannot decode; FromQt encodes again and undoes the escapes, so the two must
 * agree on the range U+DC80 to U+DCFF.
 */
#include "QtText.h"

namespace fendro {

// File names are bytes; most are UTF-8, some are not. A byte that is no part of a valid
// UTF-8 sequence travels as the lone surrogate U+DC00 + byte, which valid UTF-8 can never
// produce, so every name comes back to the very same bytes.
QString ToQt(const std::string& text) {
  QString result;
  result.reserve(static_cast<qsizetype>(text.size()));
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
      result.append(QChar(lead));
      ++i;
      continue;
    }
    std::size_t length = 0;
    char32_t code = 0;
    char32_t least = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, code = lead & 0x07u, least = 0x10000;
    }
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      valid = (byte(i + k) & 0xC0u) == 0x80u;
      code = (code << 6) | (byte(i + k) & 0x3Fu);
    }
    // Refuses overlong forms, surrogates and codes past Unicode's end: E0 80 80 decodes to 0,
    // below the least 0x800 for three bytes. Accepted, it would come back as other bytes.
    valid = valid && code >= least && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!valid) {
      result.append(QChar(static_cast<char16_t>(0xDC00u + lead)));
      // Only the lead is used up, so the next byte is tried afresh: C3 41 gives U+DCC3, then "A".
      ++i;
      continue;
    }
    result.append(QString::fromUcs4(&code, 1));
    i += length;
  }
  return result;
}

std::string FromQt(const QString& text) {
  std::string result;
  result.reserve(static_cast<std::size_t>(text.size()));
  const auto put = [&result](char32_t code) {
    const auto out = [&result](char32_t bits) { result.push_back(static_cast<char>(bits)); };
    if (code < 0x80) {
      out(code);
    } else if (code < 0x800) {
      out(0xC0 | (code >> 6)), out(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out(0xE0 | (code >> 12)), out(0x80 | ((code >> 6) & 0x3F)), out(0x80 | (code & 0x3F));
    } else {
      out(0xF0 | (code >> 18)), out(0x80 | ((code >> 12) & 0x3F));
      out(0x80 | ((code >> 6) & 0x3F)), out(0x80 | (code & 0x3F));
    }
  };
  for (qsizetype i = 0; i < text.size(); ++i) {
    const char16_t unit = text.at(i).unicode();
    if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
        QChar::isLowSurrogate(text.at(i + 1).unicode())) {
      put(QChar::surrogateToUcs4(unit, text.at(i + 1).unicode()));
      // Skips the low half, which could pass for an escaped byte: U+10480 is D801 DC80.
      ++i;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      result.push_back(static_cast<char>(unit - 0xDC00));  // an escaped byte
    } else if (QChar::isSurrogate(unit)) {
      // A surrogate that is neither paired nor an escape has no UTF-8 form, so U+FFFD takes its
      // place.
      put(0xFFFD);
    } else {
      put(unit);
    }
  }
  return result;
}

}  // namespace fendro
