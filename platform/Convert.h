// Text to number, as the run-time library converts it.
#pragma once

#include <cstdint>
#include <string>

namespace fendro {

// Decimal text (blanks before it, a sign allowed) to a signed 32-bit integer. Anything else,
// an empty text or a value out of range raises EConvertError
// "'<text>' is not a valid integer value".
std::int32_t StrToInt(const std::string& text);

}  // namespace fendro
