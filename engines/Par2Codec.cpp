#include "Par2Codec.h"

#include <algorithm>
#include <cstring>

#include "Exceptions.h"
#include "Par2Field.h"
#include "PositionalFile.h"

namespace fendro {

TPar2Lane::TPar2Lane(std::uint64_t begin, std::uint64_t end, std::size_t outputs)
    : begin_(begin), end_(end) {
  outputs_.reserve(outputs);
  for (std::size_t k = 0; k < outputs; ++k)
    outputs_.emplace_back(Width());
}

void TPar2Lane::Reset(std::uint64_t begin, std::uint64_t end) {
  begin_ = begin;
  end_ = end;
  for (TSliceBuffer& output : outputs_) {
    if (output.Size() < Width())
      output = TSliceBuffer(Width());
    else
      std::memset(output.Data(), 0, Width());
  }
}

std::size_t StartPass(std::vector<std::unique_ptr<TPar2Lane>>& lanes, std::uint64_t begin,
                      std::uint64_t end, unsigned workers, std::size_t outputs) {
  // Lanes narrower than this cost more in jobs than they gain in parallel.
  constexpr std::uint64_t kMinLaneWidth = 64 * 1024;
  const auto ranges = SplitLanes(begin, end, workers, kMinLaneWidth);
  for (std::size_t l = 0; l < ranges.size(); ++l) {
    if (l < lanes.size())
      lanes[l]->Reset(ranges[l].first, ranges[l].second);
    else
      lanes.push_back(std::make_unique<TPar2Lane>(ranges[l].first, ranges[l].second, outputs));
  }
  return ranges.size();
}

void TPar2Lane::Add(const TPar2SliceSource& source, const std::vector<std::uint16_t>& factors,
                    const std::atomic<bool>& cancelled, std::atomic<std::int64_t>& bytes) {
  // Beyond what the file holds the slice is zero and adds nothing.
  const auto present = static_cast<std::uint64_t>(std::max<std::int64_t>(source.Present, 0));
  const std::uint64_t stop = std::min(end_, present);
  if (begin_ >= stop)
    return;
  TPositionalFile file;
  if (file.Open(source.Path) != 0)
    throw Exception(IoErrorMessage(file.Error(), source.Path));
  TSliceBuffer chunk(kChunk);
  for (std::uint64_t at = begin_; at < stop;) {
    if (cancelled.load(std::memory_order_relaxed))
      return;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, stop - at));
    std::size_t got = 0;
    while (got < n) {
      const std::int64_t r = file.ReadAt(chunk.Data() + got, n - got,
                                         source.Offset + static_cast<std::int64_t>(at + got));
      if (r < 0)
        throw Exception(IoErrorMessage(file.Error(), source.Path));
      if (r == 0)
        throw Exception(source.Path + ": the file ended early");
      got += static_cast<std::size_t>(r);
    }
    // Words are whole: an odd end is followed by the slice's zero padding.
    std::size_t words = n;
    if (words % 2 != 0)
      chunk.Data()[words++] = 0;
    const std::size_t offset = static_cast<std::size_t>(at - begin_);
    for (std::size_t k = 0; k < outputs_.size(); ++k)
      Gf16MultiplyAdd(factors[k], chunk.Data(), outputs_[k].Data() + offset, words);
    bytes.fetch_add(static_cast<std::int64_t>(n), std::memory_order_relaxed);
    at += n;
  }
}

std::vector<std::pair<std::uint64_t, std::uint64_t>> SplitLanes(std::uint64_t begin,
                                                                std::uint64_t end, unsigned lanes,
                                                                std::uint64_t minWidth) {
  const std::uint64_t width = end - begin;
  std::uint64_t count = std::max<std::uint64_t>(
      1, std::min<std::uint64_t>(lanes, width / std::max<std::uint64_t>(minWidth, 1)));
  std::uint64_t step = (width / count + 63) / 64 * 64;
  std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
  for (std::uint64_t at = begin; at < end; at += step)
    ranges.emplace_back(at, std::min(end, at + step));
  if (ranges.empty())
    ranges.emplace_back(begin, end);
  return ranges;
}

namespace {

using TRow = std::vector<std::uint16_t>;

// Reduces row by the echelon rows (each with its pivot column); the pivot of what is left,
// or -1 when nothing is.
int Reduce(TRow& row, const std::vector<TRow>& echelon, const std::vector<std::size_t>& pivots) {
  for (std::size_t i = 0; i < echelon.size(); ++i) {
    const std::uint16_t f = row[pivots[i]];
    if (f == 0)
      continue;
    // The echelon rows have 1 at their pivot.
    for (std::size_t c = 0; c < row.size(); ++c)
      row[c] ^= Gf16Multiply(f, echelon[i][c]);
  }
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (row[c] != 0)
      return static_cast<int>(c);
  }
  return -1;
}

}  // namespace

std::optional<TPar2Solution> SolvePar2(const std::vector<std::uint32_t>& lostSlices,
                                       const std::vector<std::uint32_t>& availableExponents) {
  const std::size_t m = lostSlices.size();
  TPar2Solution solution;
  if (m == 0)
    return solution;
  std::vector<std::uint16_t> constants;
  for (const std::uint32_t slice : lostSlices)
    constants.push_back(Par2InputConstant(slice));
  const auto rowOf = [&](std::uint32_t exponent) {
    TRow row(m);
    for (std::size_t j = 0; j < m; ++j)
      row[j] = Gf16Power(constants[j], exponent);
    return row;
  };
  // A row that adds nothing to those chosen would make the matrix singular: pass it over.
  std::vector<TRow> echelon;
  std::vector<std::size_t> pivots;
  std::vector<TRow> chosen;
  for (const std::uint32_t exponent : availableExponents) {
    if (chosen.size() == m)
      break;
    TRow row = rowOf(exponent);
    TRow reduced = row;
    const int pivot = Reduce(reduced, echelon, pivots);
    if (pivot < 0)
      continue;
    const std::uint16_t inverse = Gf16Inverse(reduced[static_cast<std::size_t>(pivot)]);
    for (std::uint16_t& v : reduced)
      v = Gf16Multiply(v, inverse);
    // Keeps the echelon reduced: earlier rows lose this pivot's column.
    for (TRow& other : echelon) {
      const std::uint16_t f = other[static_cast<std::size_t>(pivot)];
      if (f == 0)
        continue;
      for (std::size_t c = 0; c < m; ++c)
        other[c] ^= Gf16Multiply(f, reduced[c]);
    }
    echelon.push_back(std::move(reduced));
    pivots.push_back(static_cast<std::size_t>(pivot));
    chosen.push_back(std::move(row));
    solution.Exponents.push_back(exponent);
  }
  if (chosen.size() < m)
    return std::nullopt;
  // Gauss-Jordan on [A | I]: A's rows are the chosen exponents, its columns the lost slices.
  std::vector<TRow> a = chosen;
  std::vector<TRow> inv(m, TRow(m));
  for (std::size_t i = 0; i < m; ++i)
    inv[i][i] = 1;
  for (std::size_t col = 0; col < m; ++col) {
    std::size_t pivot = col;
    while (pivot < m && a[pivot][col] == 0)
      ++pivot;
    if (pivot == m)
      return std::nullopt;  // cannot happen for rows of full rank
    std::swap(a[pivot], a[col]);
    std::swap(inv[pivot], inv[col]);
    const std::uint16_t f = Gf16Inverse(a[col][col]);
    for (std::size_t c = 0; c < m; ++c) {
      a[col][c] = Gf16Multiply(a[col][c], f);
      inv[col][c] = Gf16Multiply(inv[col][c], f);
    }
    for (std::size_t r = 0; r < m; ++r) {
      const std::uint16_t g = a[r][col];
      if (r == col || g == 0)
        continue;
      for (std::size_t c = 0; c < m; ++c) {
        a[r][c] ^= Gf16Multiply(g, a[col][c]);
        inv[r][c] ^= Gf16Multiply(g, inv[col][c]);
      }
    }
  }
  // A x = b with x the lost slices and b the chosen recovery slices (less the known share):
  // x = inv b, so lost slice j takes inv[j][r] of recovery slice r.
  solution.Inverse = std::move(inv);
  return solution;
}

}  // namespace fendro
