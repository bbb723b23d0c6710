// Feeds arbitrary bytes to the checksum-file reader as each kind of file, checks what it
// returns, and checks that writing its entries out and reading them back changes nothing;
// then to the reader of a set's checksum file, in two pieces cut anywhere, which must keep
// within its bounds and give what it gives when fed whole.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "MChecksumFile.h"
#include "SplitSet.h"

namespace {

void Check(bool condition) {
  if (!condition)
    __builtin_trap();
}

fendro::TSetChecksums ReadSet(std::string_view first, std::string_view second,
                              fendro::TDigestKind kind) {
  fendro::TSetChecksumReader reader("x", "x.sum", kind);
  if (reader.Feed(first))
    reader.Feed(second);
  return reader.Finish();
}

void CheckSetReader(std::string_view bytes, fendro::TDigestKind kind) {
  const fendro::TSetChecksums whole = ReadSet(bytes, {}, kind);
  const fendro::TSetChecksums pieces =
      ReadSet(bytes.substr(0, bytes.size() / 3), bytes.substr(bytes.size() / 3), kind);
  for (const fendro::TSetChecksums* sums : {&whole, &pieces}) {
    Check(sums->Errors.size() <= fendro::kShownLineErrors);
    Check(sums->ErrorCount >= static_cast<std::int64_t>(sums->Errors.size()));
    Check(sums->Usable() == sums->Error.empty());
    std::int32_t line = 0;
    for (const fendro::TChecksumLineError& error : sums->Errors) {
      Check(error.Line > line);
      line = error.Line;
    }
    std::int32_t last = 0;
    for (const std::int32_t n : sums->Numbers()) {
      Check(n > last);
      last = n;
    }
  }
  Check(whole.Error == pieces.Error);
  Check(whole.ErrorCount == pieces.ErrorCount);
  Check(whole.LastPart() == pieces.LastPart());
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
    CheckSetReader(bytes, kind);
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
