#include "ProgressText.h"

#include <cstdio>

namespace fendro {

std::string SizeText(std::int64_t bytes) {
  if (bytes < 1024)
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  static const char* const kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes) / 1024.0;
  std::size_t unit = 0;
  // Rounded as it will be printed, so that 1023.96 KiB reads "1.0 MiB", not "1024 KiB".
  while (unit + 1 < std::size(kUnits) && value >= 1023.5) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 99.95 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  return text;
}

std::string DurationText(std::int64_t seconds) {
  if (seconds < 60)
    return std::to_string(seconds) + " s";
  if (seconds < 3600) {
    const std::int64_t s = seconds % 60;
    return std::to_string(seconds / 60) + " min" + (s != 0 ? " " + std::to_string(s) + " s" : "");
  }
  const std::int64_t m = seconds / 60 % 60;
  return std::to_string(seconds / 3600) + " h" + (m != 0 ? " " + std::to_string(m) + " min" : "");
}

int PercentDone(const TProgressInfo& progress) {
  if (progress.BytesTotal < 0)
    return -1;
  if (progress.BytesTotal == 0)
    return progress.BytesDone > 0 ? 100 : 0;
  const double share =
      static_cast<double>(progress.BytesDone) / static_cast<double>(progress.BytesTotal);
  return share >= 1 ? 100 : static_cast<int>(share * 100);
}

std::string ProgressLine(const TProgressInfo& progress, double seconds) {
  static const char kDot[] = " \u00b7 ";
  std::string line = SizeText(progress.BytesDone);
  if (progress.BytesTotal >= 0)
    line += " of " + SizeText(progress.BytesTotal);
  // Below a few tenths of a second the rate is mostly start-up noise.
  if (seconds >= 0.3 && progress.BytesDone > 0) {
    const double rate = static_cast<double>(progress.BytesDone) / seconds;
    line += kDot + SizeText(static_cast<std::int64_t>(rate)) + "/s";
    if (progress.BytesTotal >= progress.BytesDone) {
      const double left = static_cast<double>(progress.BytesTotal - progress.BytesDone) / rate;
      line += kDot + DurationText(static_cast<std::int64_t>(left + 0.5)) + " left";
    }
  }
  if (progress.Part > 0 && progress.PartCount > 1)
    line += std::string(kDot) + "part " + std::to_string(progress.Part) + " of " +
            std::to_string(progress.PartCount);
  return line;
}

std::string CountText(std::int64_t count, const char* singular, const char* plural) {
  return std::to_string(count) + " " + (count == 1 ? singular : plural);
}

}  // namespace fendro
