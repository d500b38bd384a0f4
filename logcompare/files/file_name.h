#pragma once
// File names as the system stores them: bytes, which need not be valid UTF-8. A name travels
// through Qt as a QString that gives back its exact bytes: valid UTF-8 as its characters, any
// other byte as the lone surrogate U+DC80 + byte, which no real character uses.

#include <QString>
#include <string>
#include <string_view>

class QUrl;

namespace logcompare {

QString FileNameFromBytes(std::string_view bytes);
std::string FileNameBytes(const QString& name);

// A local file's URL (a drop) as a name with the URL's own bytes.
QString FileNameFromUrl(const QUrl& url);

// The name as a person reads it: UTF-8 names as they are, others in the kit's single-byte
// mapping, as the log pages show such rows.
QString ShownFileName(const QString& name);

// How a page names the log it read from standard input.
inline constexpr std::string_view kStandardInputCaption = "stdin";

}  // namespace logcompare
