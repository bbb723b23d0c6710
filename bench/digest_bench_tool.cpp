// What the checksum bench times on our side until the splitter and joiner hash as they copy:
//   verify -w N FIRST.001|LIST       TVerifier over a set, N digest workers (0: all cores)
//   hash -w N LIST PART...           the parts' SHA-256 through the pool, written as LIST
// Exit status 0 when the set is good or the list was written, 1 otherwise.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "DigestPool.h"
#include "Exceptions.h"
#include "MChecksumFile.h"
#include "MVerify.h"
#include "Path.h"

namespace {

int Usage() {
  std::fputs(
      "usage: fendro_bench_digest verify -w N FIRST.001|LIST\n"
      "       fendro_bench_digest hash -w N LIST PART...\n",
      stderr);
  return 2;
}

int Verify(unsigned workers, const std::string& path) {
  fendro::TVerifier verifier;
  verifier.Workers = workers;
  verifier.SetFileName(path);
  verifier.Verify();
  for (const fendro::TPartCheck& part : verifier.Parts) {
    if (part.State != fendro::psGood)
      std::printf("%s: %s\n", part.Name.c_str(), std::string(PartStateText(part.State)).c_str());
  }
  std::printf("%s\n", verifier.Outcome.Message.c_str());
  return verifier.AllGood() ? 0 : 1;
}

int Hash(unsigned workers, const std::string& list, const std::vector<std::string>& parts) {
  fendro::TDigestPool pool(fendro::dkSha256, workers);
  for (const std::string& part : parts)
    pool.Submit(part, 0, -1);
  const std::vector<fendro::TDigestResult> results = pool.Collect();
  std::vector<fendro::TChecksumEntry> entries;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!results[i].Ok) {
      std::fprintf(stderr, "%s: %s\n", parts[i].c_str(), results[i].Error.c_str());
      return 1;
    }
    entries.push_back({fendro::ExtractFileName(parts[i]), results[i].Digest, 0});
  }
  try {
    fendro::SaveChecksumFile(list, fendro::FormatChecksumFile(entries));
  } catch (const fendro::Exception& e) {
    std::fprintf(stderr, "%s: %s\n", list.c_str(), e.Message().c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 4 || args[1] != "-w")
    return Usage();
  const auto workers = static_cast<unsigned>(std::strtoul(args[2].c_str(), nullptr, 10));
  if (args[0] == "verify" && args.size() == 4)
    return Verify(workers, args[3]);
  if (args[0] == "hash" && args.size() >= 5)
    return Hash(workers, args[3], std::vector<std::string>(args.begin() + 4, args.end()));
  return Usage();
}
