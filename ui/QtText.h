// The engines' byte strings as Qt's text and back: UTF-8, with any byte that is not valid
// UTF-8 carried through unchanged, so that every file name round-trips.
#pragma once

#include <QString>

#include <string>

namespace fendro {

QString ToQt(const std::string& text);
std::string FromQt(const QString& text);

}  // namespace fendro
