#pragma once
// Keeps characters that the kit cannot store as bytes out of its input fields, so nothing typed
// or pasted is changed without a word: a key that would type such a character does nothing, and
// a paste or a drop that holds one inserts nothing and says which character it was.

#include <QChar>
#include <QString>

#include "single_byte_codec.h"

class QWidget;

namespace platform {

// Whether a field can store a character.
using CharacterTest = bool (*)(QChar);

// Guards `field`, a QLineEdit, QPlainTextEdit or QTextEdit, for as long as it lives. A line
// edit's own validator, set before this call, keeps working behind the guard.
void refuseUnencodableInput(QWidget* field, CharacterTest storable = isEncodable);

// The message of a refused paste or drop, naming the first character that cannot be stored, or
// an empty text when there is none.
QString refusalText(const QString& inserted, CharacterTest storable);

}  // namespace platform
