#include "xor_form.h"

#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>

#include "byte_input_guard.h"
#include "control_picture_marks.h"
#include "control_pictures.h"
#include "field_edit.h"
#include "fixed_colours.h"
#include "single_byte_codec.h"

namespace textxor {
namespace {

constexpr int kFieldLimit = static_cast<int>(kMaxChars);

const QColor kLime(0, 255, 0);
const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);
const QColor kSkyBlue(166, 202, 240);

// The fields use a Courier-metric monospace; the hex lines a heavier fixed-pitch face that
// keeps the 16 codes of a line in columns.
QFont FieldFont() {
  QFont font("Liberation Mono");
  font.setStyleHint(QFont::TypeWriter);
  font.setPointSize(8);
  return font;
}

QFont HexFont() {
  QFont font("DejaVu Sans Mono");
  font.setStyleHint(QFont::TypeWriter);
  font.setPixelSize(12);
  font.setBold(true);
  return font;
}

QFont FormFont() {
  QFont font("Liberation Sans");
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

// A fixed background comes with a text colour that reads on it, whatever the desktop's theme.
void SetBackground(QWidget* widget, const QColor& color) {
  platform::setFixedBackground(widget, color);
}

// A field holds a zero-terminated text: it shows the characters up to the first zero. Control
// characters, which the XOR is full of, are shown as their pictures and read back as the
// control characters, so the bytes stay what they were.
void SetFieldText(QLineEdit* field, std::string_view bytes) {
  field->setText(
      platform::withControlPictures(platform::decodeSingleByte(bytes.substr(0, bytes.find('\0')))));
}

std::string FieldBytes(const QLineEdit* field) {
  return platform::encodeSingleByte(platform::withoutControlPictures(field->text()));
}

// What the user types or pastes into a field must have a byte, or be a control picture.
void RefuseUnstorableInput(QLineEdit* field) {
  platform::refuseUnencodableInput(field, platform::isEncodableOrControlPicture);
}

// A field's hint is also its name for a screen reader.
QLineEdit* MakeExpandedField(QWidget* parent, const QString& hint) {
  auto* field = new QLineEdit(parent);
  field->setToolTip(hint);
  field->setAccessibleName(hint);
  field->setFrame(false);
  field->setReadOnly(true);
  field->setMaxLength(kFieldLimit);
  field->setFont(FieldFont());
  SetBackground(field, kSilver);
  platform::emphasizeControlPictures(field);
  return field;
}

FieldEdit* MakeInputField(QWidget* parent, const QString& hint) {
  auto* field = new FieldEdit(parent);
  field->setToolTip(hint);
  field->setAccessibleName(hint);
  field->setMaxLength(kFieldLimit);
  field->setFont(FieldFont());
  SetBackground(field, kLime);
  RefuseUnstorableInput(field);
  platform::emphasizeControlPictures(field);
  return field;
}

QPushButton* MakeButton(QWidget* parent, const QString& caption, bool enabled) {
  auto* button = new QPushButton(caption, parent);
  button->setEnabled(enabled);
  return button;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setWindowTitle("Text XOR");
  setFont(FormFont());
  // 583 x 294 is the whole window of the original, frame and caption included; its controls
  // sit in the 575 x 267 inside a 4-pixel border and a 19-pixel caption.
  resize(575, 267);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  BuildControls();
  SetTabOrder();

  connect(Edit1, &FieldEdit::clicked, this, &TForm1::Edit1Click);
  connect(Edit2, &FieldEdit::clicked, this, &TForm1::Edit2Click);
  connect(Edit1, &FieldEdit::characterKeyPressed, this, &TForm1::Edit1KeyPress);
  connect(Edit2, &FieldEdit::characterKeyPressed, this, &TForm1::Edit1KeyPress);
  connect(Edit1, &QLineEdit::textChanged, this, &TForm1::InputChanged);
  connect(Edit2, &QLineEdit::textChanged, this, &TForm1::InputChanged);
  connect(Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
}

void TForm1::BuildControls() {
  Edit1 = MakeInputField(this, "Text A");
  Edit1->setGeometry(5, 4, 474, 22);
  Edit4 = MakeExpandedField(this, "Expanded Text A");
  Edit4->setGeometry(5, 30, 474, 24);
  Edit2 = MakeInputField(this, "Text B");
  Edit2->setGeometry(5, 56, 474, 22);
  Edit5 = MakeExpandedField(this, "Expanded Text B");
  Edit5->setGeometry(5, 82, 474, 24);

  Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setGeometry(4, 110, 477, 3);

  Edit3 = new QLineEdit(this);
  Edit3->setGeometry(5, 117, 474, 22);
  Edit3->setToolTip("Text XOR");
  Edit3->setAccessibleName("Text XOR");
  Edit3->setMaxLength(kFieldLimit);
  Edit3->setFont(FieldFont());
  SetBackground(Edit3, kSkyBlue);
  RefuseUnstorableInput(Edit3);
  IgnoreMnemonicKeys(Edit3);
  platform::emphasizeControlPictures(Edit3);

  Memo1 = new QPlainTextEdit(this);
  Memo1->setGeometry(4, 145, 476, 88);
  Memo1->setToolTip("Text XOR");
  Memo1->setAccessibleName("Text XOR in hexadecimal");
  Memo1->setReadOnly(true);
  Memo1->setTabChangesFocus(true);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  Memo1->setFont(HexFont());
  SetBackground(Memo1, kSkyBlue);

  Edit6 = new QLineEdit(this);
  Edit6->setGeometry(6, 238, 103, 21);
  Edit6->setAccessibleName("Status");
  IgnoreMnemonicKeys(Edit6);

  Label1 = new QLabel(this);
  Label1->setGeometry(118, 242, 75, 15);
  Label2 = new QLabel("0", this);
  Label2->setGeometry(486, 144, 75, 15);
  Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label2->setAccessibleDescription("Attempts of Corect Chars C");

  Button1 = MakeButton(this, "Corect Chars &A", false);
  Button1->setGeometry(484, 2, 85, 27);
  Button2 = MakeButton(this, "Corect Chars &B", false);
  Button2->setGeometry(484, 52, 85, 27);
  Button3 = MakeButton(this, "Corect Chars &C", false);
  Button3->setGeometry(484, 112, 85, 27);
  Button4 = MakeButton(this, "&Generate", true);
  Button4->setGeometry(414, 234, 69, 25);
}

// Tab goes the way the eye reads the window: row by row, each field before its button.
void TForm1::SetTabOrder() {
  QWidget* const order[] = {Edit1, Button1, Edit4, Edit2, Button2, Edit5,
                            Edit3, Button3, Memo1, Edit6, Button4};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

void TForm1::Edit1Click() {
  Compute();
}

void TForm1::Edit2Click() {
  Compute();
}

// Runs after the field has taken the key, so a key that changes no text (Enter, Ctrl+C) still
// brings the result back to the texts, as a click does.
void TForm1::Edit1KeyPress() {
  Compute();
}

void TForm1::Button1Click() {
  logic_.CorrectCharsA();
  Show(logic_.views());
}

void TForm1::Button2Click() {
  logic_.CorrectCharsB();
  Show(logic_.views());
}

void TForm1::Button3Click() {
  const auto rebuilt = logic_.CorrectCharsC(FieldBytes(Edit3));
  if (!rebuilt) return;
  Label2->setText(QString::number(rebuilt->attemptCount));
  Show(logic_.views());
  // The new texts go into the inputs without a computation, which would put their own XOR in
  // place of the one typed; the next one starts from them.
  WriteInputs(rebuilt->textA, rebuilt->textB);
}

void TForm1::Button4Click() {
  const std::string textA = logic_.GenerateText();
  const std::string textB = logic_.GenerateText();
  WriteInputs(textA, textB);
  SetFieldText(Edit3, logic_.GenerateText());
  Compute();
  Show(logic_.views());
}

// Whatever changed a text (typing, a paste, a drop, a cut, an undo, an assistive technology),
// the result follows it at once, so it always belongs to the texts shown.
void TForm1::InputChanged() {
  if (!writingInputs_) Compute();
}

// The window's own writes compute nothing in passing: a Show of half-written texts would enable
// "Corect Chars C" for good when their XOR was unprintable.
void TForm1::WriteInputs(std::string_view textA, std::string_view textB) {
  writingInputs_ = true;
  SetFieldText(Edit1, textA);
  SetFieldText(Edit2, textB);
  writingInputs_ = false;
}

void TForm1::Compute() {
  if (logic_.ComputeXor(FieldBytes(Edit1), FieldBytes(Edit2))) Show(logic_.views());
}

void TForm1::Show(const XorViews& views) {
  SetFieldText(Edit4, views.expandedA);
  SetFieldText(Edit5, views.expandedB);
  SetFieldText(Edit3, views.xorText);

  Memo1->clear();
  for (const std::string& line : views.hexLines) {
    Memo1->appendPlainText(platform::decodeSingleByte(line));
  }

  SetBackground(Edit6, views.status ? kLime : kRed);
  Edit6->setText(views.status ? "OK" : "Invalid Characters");
  const CorrectionButtons buttons = ApplyEnablingRules(
      views.status, {Button1->isEnabled(), Button2->isEnabled(), Button3->isEnabled()});
  Button1->setEnabled(buttons.correctA);
  Button2->setEnabled(buttons.correctB);
  Button3->setEnabled(buttons.correctC);

  Label1->setText(QString::fromStdString(views.countText));
}

}  // namespace textxor
