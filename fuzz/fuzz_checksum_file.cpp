// Feeds arbitrary bytes to the checksum-file reader as each kind of file, checks what it
// returns, and checks that writing its entries out and reading them back changes nothing.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "MChecksumFile.h"

namespace {

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (const fendro::TDigestKind kind : {fendro::dkSha256, fendro::dkMd5, fendro::dkCrc32}) {
    const fendro::TChecksumList list = fendro::ParseChecksumFile(bytes, kind);
    Check(list.Usable() == !list.Entries.empty());
    std::int32_t line = 0;
    for (const fendro::TChecksumEntry& entry : list.Entries) {
      Check(entry.Line > line);
      line = entry.Line;
      Check(!entry.Name.empty());
      Check(entry.Digest.size() == fendro::DigestHexLength(kind));
      Check(entry.Digest.find_first_not_of("0123456789abcdef") == std::string::npos);
    }
    if (kind == fendro::dkCrc32 || !list.Usable())
      continue;
    const fendro::TChecksumList again =
        fendro::ParseChecksumFile(fendro::FormatChecksumFile(list.Entries), kind);
    Check(again.Errors.empty());
    Check(again.Entries.size() == list.Entries.size());
    for (std::size_t i = 0; i < again.Entries.size(); ++i) {
      Check(again.Entries[i].Name == list.Entries[i].Name);
      Check(again.Entries[i].Digest == list.Entries[i].Digest);
    }
  }
  return 0;
}
