// What the spare-parts bench times on our side until the splitter, verifier and joiner call
// the PAR2 module themselves:
//   create -w N -m MIB -k K BASE               spare parts for the parts BASE.001, BASE.002, ...
//   split -w N -m MIB -k K SOURCE BYTES BASE   a split copying SOURCE into parts of BYTES, with
//                                              K spare parts computed beside it (K 0: none);
//                                              prints the copy's seconds and the rest's
//   verify -w N BASE                           prints the verdict
//   repair -w N BASE                           rebuilds the bad parts, prints them
// -w 0: one worker per processor core; -m: memory for recovery slices (default 128).
// Exit status 0 on success, 1 on failure, 2 on a usage error.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "Files.h"
#include "MCommon.h"
#include "Par2Check.h"
#include "Par2Writer.h"
#include "SplitSetNames.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

int Usage() {
  std::fputs(
      "usage: fendro_bench_par2 create -w N -m MIB -k K BASE\n"
      "       fendro_bench_par2 split -w N -m MIB -k K SOURCE BYTES BASE\n"
      "       fendro_bench_par2 verify -w N BASE\n"
      "       fendro_bench_par2 repair -w N BASE\n",
      stderr);
  return 2;
}

std::vector<fendro::TPar2Input> PartsOf(const std::string& base) {
  std::vector<fendro::TPar2Input> inputs;
  for (std::int32_t n = 1; fendro::FileExists(fendro::PartFileName(base, n)); ++n) {
    const std::string path = fendro::PartFileName(base, n);
    inputs.push_back({path, fendro::EntrySize(path).value_or(0), {}, 0});
  }
  return inputs;
}

int Create(const fendro::TPar2WriterOptions& options, int spares, const std::string& base) {
  fendro::TPar2Writer writer(base, PartsOf(base), spares, options);
  writer.Finish(nullptr);
  return 0;
}

// The splitter's copy, part by part, the kernel copying file to file where it can.
int Split(const fendro::TPar2WriterOptions& options, int spares, const std::string& source,
          std::int64_t partBytes, const std::string& base) {
  const auto start = Clock::now();
  fendro::TUntypedFile input;
  input.OpenRead(source);
  const std::int64_t size = input.Size();
  std::vector<fendro::TPar2Input> inputs;
  for (std::int64_t at = 0; at < size; at += partBytes)
    inputs.push_back({fendro::PartFileName(base, static_cast<std::int32_t>(inputs.size() + 1)),
                      std::min(partBytes, size - at), source, at});
  std::unique_ptr<fendro::TPar2Writer> writer;
  if (spares > 0)
    writer = std::make_unique<fendro::TPar2Writer>(base, inputs, spares, options);
  constexpr int kBlock = 1024 * 1024;
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    fendro::TUntypedFile output;
    output.Rewrite(inputs[i].Path, input);
    if (writer)
      writer->PartStarted(i);
    for (std::int64_t left = inputs[i].Length; left > 0;) {
      const int want = static_cast<int>(std::min<std::int64_t>(kBlock, left));
      int written = 0;
      const int got = output.BlockCopy(input, want, left, written);
      if (got != want || written != got)
        throw fendro::Exception(inputs[i].Path + ": short copy");
      left -= got;
    }
    output.Close();
    if (writer)
      writer->PartWritten(i);
  }
  const double copy = Since(start);
  const auto rest = Clock::now();
  if (writer)
    writer->Finish(nullptr);
  std::printf("copy %.3f s, then %.3f s\n", copy, Since(rest));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3)
    return Usage();
  const std::string command = argv[1];
  fendro::TPar2WriterOptions options;
  int spares = 2;
  int i = 2;
  for (; i + 1 < argc && argv[i][0] == '-'; i += 2) {
    const long value = std::strtol(argv[i + 1], nullptr, 10);
    if (std::strcmp(argv[i], "-w") == 0)
      options.Workers = static_cast<unsigned>(value);
    else if (std::strcmp(argv[i], "-m") == 0)
      options.MemoryBudget = static_cast<std::int64_t>(value) * 1024 * 1024;
    else if (std::strcmp(argv[i], "-k") == 0)
      spares = static_cast<int>(value);
    else
      return Usage();
  }
  const std::vector<std::string> args(argv + i, argv + argc);
  try {
    if (command == "create" && args.size() == 1)
      return Create(options, spares, args[0]);
    if (command == "split" && args.size() == 3)
      return Split(options, spares, args[0], std::atoll(args[1].c_str()), args[2]);
    if ((command == "verify" || command == "repair") && args.size() == 1) {
      fendro::TPar2Checker checker(args[0]);
      checker.Workers = options.Workers;
      checker.MemoryBudget = options.MemoryBudget;
      checker.Verify(nullptr);
      if (!checker.Error().empty()) {
        std::fprintf(stderr, "%s\n", checker.Error().c_str());
        return 1;
      }
      if (command == "verify") {
        std::printf("%s\n", checker.Verdict().Text().c_str());
        return checker.Verdict().BadParts == 0 ? 0 : 1;
      }
      checker.Repair(nullptr);
      for (const std::string& path : checker.Rebuilt())
        std::printf("%s\n", path.c_str());
      return 0;
    }
  } catch (const fendro::Exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return Usage();
}
