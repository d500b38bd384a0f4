#pragma once
// The tester's window: the counts and the bar chart on the first page, the scatter picture on
// the second, the notes on the third. It owns the tester, runs its generators from the start
// button, and shows the figures at every display tick. Memory that runs out while it counts or
// shows them stops a run with its values kept and says so in a box and on standard error; the
// window goes on. A window that cannot be made for want of memory throws std::bad_alloc.

#include <QWidget>
#include <memory>
#include <new>
#include <span>
#include <string>

#include "tester.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTableWidget;
class QTabWidget;
class QTimer;
class QToolButton;

namespace randtest {

class PictureBox;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  // The battery's list of tests unless a test replaces it.
  explicit TForm1(QWidget* parent = nullptr, std::span<const TestEntry> tests = batteryTests());
  ~TForm1() override;

  Tester& tester() { return tester_; }

  // Offers the raw 32-bit little-endian words of a file ("-": standard input) as one more
  // entry of the generator list; a run of it counts them until the input ends. Shows an error
  // box and offers nothing when the file cannot be opened.
  void offerInput(const std::string& path);
  // The index of that entry in the generator list, or -1.
  int inputIndex() const { return inputIndex_; }
  bool chartEnabled() const { return chartEnabled_; }

  // Handlers of the window's events.
  void FormCreate();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void SpeedButton1Click();
  void SpeedButton2Click();
  void CheckBox1Click();
  void CheckBox2Click();
  void Timer1Timer();
  void Timer2Timer();

  // The controls, named as in the window's design.
  QTabWidget* PageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QWidget* TabSheet3;
  QLineEdit* Edit1;           // current value
  QLineEdit* Edit2;           // count
  QLineEdit* Edit3;           // initial value
  QLineEdit* Edit4;           // max
  QLineEdit* Edit5;           // average
  QLineEdit* Edit6;           // min
  QLineEdit* Edit7;           // repeats
  QLineEdit* Edit8;           // spread
  QPushButton* Button1;       // "Set"
  QPushButton* Button2;       // ">>"
  QPushButton* Button3;       // "Clear"
  QToolButton* SpeedButton1;  // start
  QToolButton* SpeedButton2;  // stop
  QComboBox* ComboBox1;
  QCheckBox* CheckBox1;  // scatter plot on
  QCheckBox* CheckBox2;  // bar chart on
  QProgressBar* ProgressBar1;
  QProgressBar* ProgressBar2;
  // Under the figures: the tallies at the bar chart's bottom and top, the p-values and the
  // verdict.
  QLabel* chartScaleLabel;
  QLabel* pValuesLabel;
  QLabel* verdictLabel;
  // Above the verdict: one row per test (name, p-value, state), so that a verdict shows which
  // test made it.
  QTableWidget* testsTable;
  PictureBox* Image1;  // bar chart
  PictureBox* Image2;  // scatter picture
  PictureBox* Image4;  // blank scatter picture
  QPlainTextEdit* Memo1;
  QTimer* Timer1;
  QTimer* Timer2;

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  class Host;
  class Pump;

  void buildFirstPage();
  void buildSecondPage();
  void buildThirdPage();
  void showFigures();
  void showVerdict();
  void applyTypedInitial();
  void swapStartStop(QToolButton* shown, QToolButton* next);
  void showTestsTable(const struct RandomnessReport& report);
  // The row of the worst test last scrolled into view, or -1.
  int worstRowShown_ = -1;
  // Enables what applies to the chosen entry of the generator list: the input has no
  // initial value and cannot be stepped by hand.
  void enableSourceControls();
  void runInput();
  void centreOnScreen();
  // Memory ran out in a handler: a run in progress stops, a line goes to standard error, and
  // the box says so once no run is on the stack (a box inside a run's pump would let a new run
  // start inside the old one).
  void noteLackOfMemory();
  void showLackOfMemory();

  std::span<const TestEntry> tests_;
  std::unique_ptr<Host> host_;
  std::unique_ptr<Pump> pump_;
  Tester tester_;
  bool chartEnabled_ = true;
  // The user has typed into "Initial Random" since the display tick last wrote it.
  bool initialTyped_ = false;
  bool centredWithFrame_ = false;
  int inputIndex_ = -1;
  int inputFd_ = -1;
  std::unique_ptr<class WordInput> input_;
  bool inputEnded_ = false;
  // A run is on the stack (the start button's handler has not returned).
  bool runOnStack_ = false;
  // A lack of memory waits to be shown in a box; a run was stopped for it.
  bool lackOfMemoryToShow_ = false;
  bool runStoppedForMemory_ = false;
  bool lackOfMemoryShowing_ = false;
  // The count at which the last lack of memory was shown.
  std::uint64_t lackShownAt_ = UINT64_MAX;
  struct GiveBack {
    void operator()(void* room) const { ::operator delete(room); }
  };
  std::unique_ptr<void, GiveBack> roomForTheBox_;
};

}  // namespace randtest
