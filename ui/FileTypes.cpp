/*
 * Turns a dialog's filter string into captioned pattern lists and tests file names against one
 * pattern at a time, byte by byte, with no state kept between calls.
 */
#include "FileTypes.h"

#include <QStringList>

#include "QtText.h"

namespace fendro {

namespace {

char FoldAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

QString TFileType::Caption() const {
  QStringList patterns;
  for (const std::string& pattern : Patterns)
    patterns.append(ToQt(pattern));
  return QStringLiteral("%1 (%2)").arg(Description, patterns.join(QLatin1Char(' ')));
}

std::vector<TFileType> ParseFileTypes(const QString& filter) {
  std::vector<TFileType> types;
  const QStringList parts = filter.split(QLatin1Char('|'));
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    TFileType type{parts[i].trimmed(), {}};
    // A last description without a partner serves as its own pattern, so "*.txt" alone lists
    // *.txt.
    const QString patternText = i + 1 < parts.size() ? parts[i + 1] : type.Description;
    for (const QString& pattern : patternText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      const QString trimmed = pattern.trimmed();
      type.Patterns.push_back(trimmed == QStringLiteral("*.*") ? std::string("*")
                                                               : FromQt(trimmed));
    }
    // Drops the empty entry that a trailing "|" or an empty filter leaves; a description without
    // patterns stays, and matches nothing.
    if (type.Description.isEmpty() && type.Patterns.empty())
      continue;
    types.push_back(std::move(type));
  }
  return types;
}

bool MatchesPattern(std::string_view name, std::string_view pattern) {
  // Greedy with one step back to the last "*": linear enough for file names.
  std::size_t n = 0, p = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    // A "*" in the name must not pair with the pattern's as a literal, or the wildcard would be
    // lost.
    if (p < pattern.size() &&
        (pattern[p] == '?' || (pattern[p] != '*' && FoldAscii(pattern[p]) == FoldAscii(name[n])))) {
      ++n, ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      // The last "*" takes one more byte: "a0001" against "*001" fails at the third 0, then
      // matches from index 2.
      n = ++resume;
    } else {
      return false;
    }
  }
  // With the name used up, leftover stars match nothing, so "*" takes even an empty name.
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

}  // namespace fendro
