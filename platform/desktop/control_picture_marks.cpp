#include "control_picture_marks.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTextCharFormat>

#include "control_pictures.h"

namespace platform {
namespace {

QTextCharFormat pictureFormat(const QLineEdit& field) {
  QTextCharFormat format;
  // The field's own font rarely has the pictures; this one (GNU FreeFont, regular weight only)
  // draws all of them.
  format.setFontFamilies(QStringList{QStringLiteral("FreeSans")});
  format.setForeground(Qt::white);
  format.setBackground(QColor(0xB0, 0x3A, 0x2E));
  // Larger than the field's own font, and still within the field's line.
  const QFont font = field.font();
  if (font.pointSizeF() > 0) format.setFontPointSize(font.pointSizeF() * 1.6);
  return format;
}

// A line edit takes formats for parts of its text only from an input-method event; one without
// text to insert changes nothing else. The positions count from the cursor.
void markPictures(QLineEdit* field) {
  QList<QInputMethodEvent::Attribute> attributes;
  const QString text = field->text();
  const int cursor = field->cursorPosition();
  const QTextCharFormat format = pictureFormat(*field);
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (!isControlPicture(text.at(i))) continue;
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                               static_cast<int>(i) - cursor, 1, format);
  }
  // A read-only field refuses input-method events; it takes the formats all the same.
  const bool readOnly = field->isReadOnly();
  if (readOnly) field->setReadOnly(false);
  QInputMethodEvent event(QString(), attributes);
  QCoreApplication::sendEvent(field, &event);
  if (readOnly) field->setReadOnly(true);
}

}  // namespace

void emphasizeControlPictures(QLineEdit* field) {
  QObject::connect(field, &QLineEdit::textChanged, field, [field] { markPictures(field); });
  markPictures(field);
}

}  // namespace platform
