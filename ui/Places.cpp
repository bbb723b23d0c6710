/*
 * Keeps the remembered folders and split settings in an INI file of the user's. Load and Save have
 * to agree on each key by hand: a key changed in one of them alone silently falls back to its
 * default. Folders pass through StoredPath and StorePath, the other values go directly.
 */
#include "Places.h"

#include <QSettings>

#include <algorithm>

#include "DirControls.h"

namespace fendro {

namespace {

QSettings Settings() {
  // QSettings cannot be copied, so it has to be built in the return statement itself.
  return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("fendro"),
                   QStringLiteral("fendro"));
}

// Paths are stored as their bytes, so that any name survives.
std::string StoredPath(const QSettings& settings, const char* key) {
  // A missing key gives an empty array, hence an empty path.
  const QByteArray bytes = settings.value(QLatin1String(key)).toByteArray();
  const std::string path(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  // The folder may have gone since it was stored, so the path is not returned as read.
  return NearestExistingDirectory(path);
}

void StorePath(QSettings& settings, const char* key, const std::string& path) {
  // Removing the key makes "no folder" look the same as never having stored one.
  if (path.empty()) {
    settings.remove(QLatin1String(key));
  } else {
    settings.setValue(QLatin1String(key),
                      QByteArray(path.data(), static_cast<qsizetype>(path.size())));
  }
}

}  // namespace

TPlaces TPlaces::Load() {
  const QSettings settings = Settings();
  TPlaces places;
  places.SplitDialog = StoredPath(settings, "places/splitDialog");
  places.JoinDialog = StoredPath(settings, "places/joinDialog");
  places.ChecksumDialog = StoredPath(settings, "places/checksumDialog");
  places.SplitOutput = StoredPath(settings, "places/splitOutput");
  places.JoinOutput = StoredPath(settings, "places/joinOutput");
  const QString size = settings.value(QStringLiteral("split/partSize")).toString();
  // The size stays text, so it is checked as text: "1457664" is taken, while "12a" or eleven
  // digits leave the default in PartSize.
  const bool digits = !size.isEmpty() && size.size() <= 10 &&
                      std::all_of(size.begin(), size.end(), [](QChar c) { return c.isDigit(); });
  if (digits)
    places.PartSize = size;
  places.Preset = settings.value(QStringLiteral("split/preset")).toString();
  places.ByParts = settings.value(QStringLiteral("split/byParts")).toBool();
  places.Parts = settings.value(QStringLiteral("split/parts")).toInt();
  // Without a stored value this one starts as true, whereas byParts above starts as false.
  places.ChecksumFile = settings.value(QStringLiteral("split/checksumFile"), true).toBool();
  places.SpareParts = settings.value(QStringLiteral("split/spareParts"), 0).toInt();
  return places;
}

void TPlaces::Save() const {
  // What is set here reaches the file at the latest when this object is destroyed, at the end of
  // the function.
  QSettings settings = Settings();
  StorePath(settings, "places/splitDialog", SplitDialog);
  StorePath(settings, "places/joinDialog", JoinDialog);
  StorePath(settings, "places/checksumDialog", ChecksumDialog);
  StorePath(settings, "places/splitOutput", SplitOutput);
  StorePath(settings, "places/joinOutput", JoinOutput);
  settings.setValue(QStringLiteral("split/partSize"), PartSize);
  settings.setValue(QStringLiteral("split/preset"), Preset);
  settings.setValue(QStringLiteral("split/byParts"), ByParts);
  settings.setValue(QStringLiteral("split/parts"), Parts);
  settings.setValue(QStringLiteral("split/checksumFile"), ChecksumFile);
  settings.setValue(QStringLiteral("split/spareParts"), SpareParts);
}

}  // namespace fendro
