// Spare parts in a build without the PAR2 module: none are written or read.
#include "Exceptions.h"
#include "SplitSetSpares.h"

namespace fendro {

struct TSpareWriter::TImpl {};

TPar2Plan PlanSpareParts(const TSplitPlan&, const std::string&, std::int32_t) {
  throw Exception(kNoSpareParts);
}

std::string DescribeSparePlan(const TSplitPlan&, const TPar2Plan&) {
  throw Exception(kNoSpareParts);
}

TSpareWriter::TSpareWriter(const std::string&, const TSplitPlan&, const std::string&, std::int32_t,
                           unsigned) {
  throw Exception(kNoSpareParts);
}

TSpareWriter::~TSpareWriter() = default;
const TPar2Plan& TSpareWriter::Plan() const {
  throw Exception(kNoSpareParts);
}
void TSpareWriter::PartStarted(std::int32_t) {}
void TSpareWriter::PartWritten(std::int32_t) {}
bool TSpareWriter::Finish(const bool&, TProgressInfo&, std::int64_t) {
  throw Exception(kNoSpareParts);
}
std::int64_t TSpareWriter::BytesTotal() const {
  return 0;
}
void TSpareWriter::Discard() {}

std::string TSpareCheck::BadPartsText() const {
  return {};
}
std::string TSpareCheck::VerdictText() const {
  return {};
}

// Another tool's PAR2 files go unread: the set is handled as one without spare parts.
bool HasSpareParts(const std::string&) {
  return false;
}

bool HasSpareParts(const TSetScan&) {
  return false;
}

bool CheckSpareParts(const std::string&, const std::vector<std::string>&, TSpareAction, unsigned,
                     const bool&, TProgressInfo&, TSpareCheck&) {
  throw Exception(kNoSpareParts);
}

}  // namespace fendro
