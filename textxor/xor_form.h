#pragma once
// The one window of the XOR tool. Its constructor builds the controls; its handlers call the
// logic and write the view values back. The controls are public so that tests drive the
// window as a user would.

#include <QWidget>
#include <string_view>

#include "text_xor.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace textxor {

class FieldEdit;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  FieldEdit* Edit1;  // Text A
  QLineEdit* Edit4;  // expanded A
  FieldEdit* Edit2;  // Text B
  QLineEdit* Edit5;  // expanded B
  QFrame* Bevel1;
  QLineEdit* Edit3;       // the XOR as text; also what "Corect Chars C" rebuilds from
  QPlainTextEdit* Memo1;  // the XOR as four hex lines
  QLineEdit* Edit6;       // status
  QLabel* Label1;         // count text
  QLabel* Label2;         // attempts of the last "Corect Chars C"
  QPushButton* Button1;
  QPushButton* Button2;
  QPushButton* Button3;
  QPushButton* Button4;

 private:
  void Edit1Click();
  void Edit2Click();
  void Edit1KeyPress();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();

  void InputChanged();
  void WriteInputs(std::string_view textA, std::string_view textB);
  void Compute();
  void Show(const XorViews& views);
  void BuildControls();
  void SetTabOrder();

  TextXor logic_;
  bool writingInputs_ = false;
};

}  // namespace textxor
