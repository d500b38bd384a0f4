#pragma once
// Keeps the Send Message dialog's text at what goes out: a message holds at most a fixed number
// of bytes, and every line break in it goes out as CR LF, two bytes. Typing stops at the limit,
// and a paste or a drop inserts the part that fits, so the field never shows more than is sent.

#include <QString>

class QLabel;
class QPlainTextEdit;

namespace relay::client {

// The bytes `text` (with '\n' line breaks) takes as a message.
int message_bytes(const QString& text);

// Holds `field` to `limit` bytes for as long as it lives. `counter` says how many are left once
// fewer than `shown_below` are, and is hidden otherwise.
void limit_message_text(QPlainTextEdit* field, int limit, QLabel* counter, int shown_below);

}  // namespace relay::client
