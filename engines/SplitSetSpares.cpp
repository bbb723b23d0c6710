/*
 * Connects a split's plan and its parts to the PAR2 module, for writing spare parts and for
 * checking or repairing with them. On the writing side the plan becomes names, lengths and source
 * offsets for the PAR2 writer, which is told of parts as they start and end and then finishes its
 * files. On the checking side CheckSpareParts verifies first and repairs only when asked and when
 * there is something bad. Both sides report progress and notice an abort through the callback that
 * ServeFor builds.
 */
#include "SplitSetSpares.h"

#include "Exceptions.h"
#include "Files.h"
#include "Gui.h"
#include "MPartSize.h"
#include "MProgressText.h"
#include "Par2Names.h"
#include "Par2Writer.h"
#include "Path.h"
#include "SplitSet.h"
#include "SplitSetNames.h"

namespace fendro {

namespace {

struct TSetParts {
  std::vector<std::string> Names;  // without directory
  std::vector<std::int64_t> Lengths;
};

// PlanSpareParts and TSpareWriter both take their names and lengths from here, so the two describe
// the same set.
TSetParts PartsOf(const TSplitPlan& plan, const std::string& base) {
  // The parts' sizes are all a PAR2 file needs; a file whose size reads as 0 (/proc) is
  // known only at its end, and an empty source has no slice.
  if (plan.FileSize <= 0)
    throw Exception(
        "Spare parts need a source that is not empty and, unless it is a stream, whose size "
        "is known before the split");
  if (plan.Count > INT32_MAX)
    throw Exception("the set would have more parts than part numbers go (2147483647)");
  TSetParts parts;
  const std::string baseName = ExtractFileName(base);
  for (std::int64_t k = 1; k <= plan.Count; ++k) {
    parts.Names.push_back(ExtractFileName(PartFileName(base, static_cast<std::int32_t>(k))));
    parts.Lengths.push_back(plan.BytesOfPart(k));
  }
  return parts;
}

// The run's serve: the window served, the progress kept, an abort seen.
template <typename Source>
TPar2Serve ServeFor(const bool& aborted, TProgressInfo& progress, const Source& source,
                    std::int64_t before) {
  // The callback keeps references to aborted, progress and source, which must outlive it; before
  // is copied. The flag is read after messages are processed, so an abort set during that call is
  // returned at once. With before 1000 and the source at 20 of 50, progress reads 1020 of 1050.
  return [&aborted, &progress, &source, before] {
    progress.BytesTotal = before + source.BytesTotal();
    progress.BytesDone = before + source.BytesDone();
    ProcessMessagesWaiting();
    return aborted;
  };
}

}  // namespace

// Defined here because the header only declares it; the build without PAR2 defines it empty.
struct TSpareWriter::TImpl {
  TImpl(std::string base, std::vector<TPar2Input> inputs, std::int32_t spareParts,
        const TPar2WriterOptions& options)
      : Writer(std::move(base), std::move(inputs), spareParts, options) {}
  TPar2Writer Writer;
};

TPar2Plan PlanSpareParts(const TSplitPlan& plan, const std::string& base, std::int32_t spareParts) {
  const TSetParts parts = PartsOf(plan, base);
  return PlanPar2(ExtractFileName(base), parts.Names, parts.Lengths, spareParts);
}

std::string DescribeSparePlan(const TSplitPlan& plan, const TPar2Plan& spares) {
  return DescribePlan(plan) + " + " + CountText(spares.SpareParts, "spare part", "spare parts") +
         " (" + FormatHumanSize(spares.Bytes) + ")";
}

TSpareWriter::TSpareWriter(const std::string& source, const TSplitPlan& plan,
                           const std::string& base, std::int32_t spareParts, unsigned workers) {
  const TSetParts parts = PartsOf(plan, base);
  const std::string dir = ExtractFilePath(base);
  std::vector<TPar2Input> inputs;
  inputs.reserve(parts.Names.size());
  std::int64_t offset = 0;
  for (std::size_t i = 0; i < parts.Names.size(); ++i) {
    // Parts lie end to end in the source, so each offset is the sum of the lengths before it:
    // lengths 1024, 1024 and 452 start at 0, 1024 and 2048.
    inputs.push_back({dir + parts.Names[i], parts.Lengths[i], source, offset});
    offset += parts.Lengths[i];
  }
  TPar2WriterOptions options;
  options.Workers = workers;
  impl_ = std::make_unique<TImpl>(base, std::move(inputs), spareParts, options);
}

// Defaulted here, where TImpl is complete, as unique_ptr needs to delete it.
TSpareWriter::~TSpareWriter() = default;

const TPar2Plan& TSpareWriter::Plan() const {
  return impl_->Writer.Plan();
}

void TSpareWriter::PartStarted(std::int32_t number) {
  // The writer counts inputs from 0, in the order the constructor listed them. Number 0 would wrap
  // to a huge index.
  impl_->Writer.PartStarted(static_cast<std::size_t>(number - 1));
}

void TSpareWriter::PartWritten(std::int32_t number) {
  impl_->Writer.PartWritten(static_cast<std::size_t>(number - 1));
}

std::int64_t TSpareWriter::BytesTotal() const {
  return impl_->Writer.BytesTotal();
}

bool TSpareWriter::Finish(const bool& aborted, TProgressInfo& progress, std::int64_t before) {
  return impl_->Writer.Finish(ServeFor(aborted, progress, impl_->Writer, before));
}

void TSpareWriter::Discard() {
  for (const std::string& path : impl_->Writer.Written())
    DeleteFile(path);
}

std::string TSpareCheck::BadPartsText() const {
  std::string text;
  for (const TPar2PartCheck& part : Parts) {
    if (part.State == TPar2PartState::Good)
      continue;
    if (!text.empty())
      text += ", ";
    // Any state other than Good and Missing reads as damaged.
    text += ExtractFileName(part.Path) +
            (part.State == TPar2PartState::Missing ? " missing" : " damaged");
  }
  return text;
}

std::string TSpareCheck::VerdictText() const {
  return Verdict.Text();
}

bool HasSpareParts(const std::string& base) {
  return !FindPar2Files(base).empty();
}

bool HasSpareParts(const TSetScan& scan) {
  return scan.HasPar2Files();
}

bool CheckSpareParts(const std::string& base, const std::vector<std::string>& par2Files,
                     TSpareAction action, unsigned workers, const bool& aborted,
                     TProgressInfo& progress, TSpareCheck& result) {
  // Clears what an earlier check left, so an aborted one returns an empty result.
  result = {};
  TPar2Checker checker(base, par2Files);
  checker.Workers = workers;
  const TPar2Serve serve = ServeFor(aborted, progress, checker, 0);
  if (!checker.Verify(serve))
    return false;
  result.Error = checker.Error();
  // True means only that the check was not aborted. Callers must look at Error first, since Parts
  // and Verdict are still unset here.
  if (!result.Error.empty())
    return true;
  // Taken before any repair and not refreshed after it, so they describe the set as it was found;
  // Rebuilt tells what changed.
  result.Parts = checker.Parts();
  result.Verdict = checker.Verdict();
  if (action == TSpareAction::Check || result.AllGood())
    return true;
  const TPar2Verdict& verdict = result.Verdict;
  // A verdict with TooManyLost is not worded here but goes on to Repair.
  if (!verdict.Repairable && !verdict.TooManyLost) {
    // Whole parts short where a spare part is one slice; slices where it is more.
    const std::int64_t missing = std::int64_t{verdict.BadSlices} - verdict.RecoverySlices;
    // 3 bad slices against 2 recovery slices leave 1 missing: "1 spare part short" at one slice
    // per part, otherwise "1 recovery slice short". At 0 or less the count suffices yet the set is
    // still not repairable, so no shortage is given.
    const std::string shortBy =
        missing <= 0 ? std::string("the spare parts cannot rebuild this loss")
        : verdict.SlicesPerPart == 1
            ? CountText(missing, "spare part", "spare parts") + " short"
            : CountText(missing, "recovery slice", "recovery slices") + " short";
    throw Exception("Cannot repair " + ExtractFileName(base) + ": " +
                    CountText(verdict.BadParts, "bad part", "bad parts") + " (" +
                    result.BadPartsText() + "), " +
                    CountText(verdict.SpareParts, "spare part", "spare parts") + ": " + shortBy);
  }
  if (!checker.Repair(serve))
    return false;
  result.Rebuilt = checker.Rebuilt();
  return true;
}

}  // namespace fendro
