#pragma once
// Control characters shown as the visible symbols of the Unicode block "Control Pictures"
// (U+2400 for NUL up to U+241F, U+2421 for DEL), so a field that holds them on purpose shows
// something where a plain text view shows nothing. The mapping goes both ways, so the bytes
// behind a field stay what they were.

#include <QChar>
#include <QString>

namespace platform {

// The picture of a control character (codes 0 to 31 and 127); every other character stays.
QChar controlPicture(QChar ch);
QString withControlPictures(const QString& text);
// The reverse: pictures become their control characters again.
QString withoutControlPictures(const QString& text);

// Whether `ch` is one of the pictures.
bool isControlPicture(QChar ch);

// For fields shown with pictures: a character is storable when it has a byte or is a picture.
bool isEncodableOrControlPicture(QChar ch);

}  // namespace platform
