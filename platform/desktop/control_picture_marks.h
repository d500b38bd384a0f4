#pragma once
// Control pictures stand out in a single-line field: the fonts draw them as two or three tiny
// letters, unreadable at a field's size, so each is shown larger, in a colour of its own, on a
// tinted cell. Only the look changes; the field's text stays as it is.

class QLineEdit;

namespace platform {

// Marks the pictures in `field` now and whenever its text changes, for as long as it lives.
void emphasizeControlPictures(QLineEdit* field);

}  // namespace platform
