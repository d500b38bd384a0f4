#pragma once
// The window of logcompare: two log pages filled by dropping files, opening them or typing,
// the result page "OK" and the page "Missing" of the records not found, Compare (start or
// stop), Clear and Open on the toolbar, and Save on each result page; every command also has
// its key.

#include <QIcon>
#include <QWidget>
#include <array>

#include "line_text_view.h"
#include "record_matching.h"
#include "view_settings.h"

class FindBar;
class QAction;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolBar;
class QToolButton;

class TForm1 : public QWidget {
  Q_OBJECT

 public:
  explicit TForm1(QWidget* parent = nullptr);

  // Files named when the program starts: the first into Log A, exactly as a drop with the
  // focus in Log A, so that a second goes into Log B and the two are compared.
  void OpenFiles(const QStringList& paths);

  // The controls, for tests.
  QToolButton* compareButton() const { return ToolButton1; }
  QToolButton* clearButton() const { return ToolButton2; }
  QToolButton* openButton() const { return ToolButton4; }
  QToolButton* viewButton() const { return viewButton_; }
  QMenu* viewMenu() const { return viewMenu_; }
  FindBar* findBar() const { return findBar_; }
  QPushButton* saveButton() const { return BitBtn1; }
  QPushButton* saveMissingButton() const { return saveMissingButton_; }
  QTabWidget* pages() const { return PageControl1; }
  LineTextView* logA() const { return Memo1; }
  LineTextView* logB() const { return Memo2; }
  LineTextView* result() const { return Memo3; }
  LineTextView* missing() const { return missingView_; }
  bool isComparing() const { return compareImage_ == kImageRunning; }

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  static constexpr int kImageIdle = 0;
  static constexpr int kImageRunning = 1;
  static constexpr int kImageClear = 2;

  enum class FocusedLog { None, A, B };

  void FormCreate();
  void FormShow();
  void ToolButton1Click();
  void ToolButton2Click();
  void BitBtn1Click();
  // Saves the page shown when it is a result page, else "OK"; the key's way to save.
  void SaveShownResult();
  void SaveResultPage(const LineTextView* page);
  void FilesDropped(const QStringList& paths);
  void OpenClick();

  void Reset();
  void StartComparison();
  void SetCompareImage(int image);
  void SetLogsReadOnly(bool readOnly);
  void PumpEvents();
  // Carries out a Clear or a closing asked for during the run that has just ended; true if so.
  bool FinishPendingRequests();
  FocusedLog focusedLog() const;
  // Replaces the log's text with the file's; false, after the error box, when it cannot.
  bool LoadIntoLog(const QString& path, LineTextView* memo, QWidget* sheet);
  // Asks whether a file that looks binary is to be loaded; true to load it.
  bool AcceptBinaryFile(const QString& path);
  void PlaceSaveButtons();
  void SetTabOrder();
  LineTextView* ShownLog() const;
  void UpdateOpenButton();
  void BuildViewMenu();
  void SetCodePage(logcompare::CodePage page);
  void SetLineNumbersShown(bool shown);
  // The text view of the page shown.
  LineTextView* ShownView() const;
  // The four pages' text views, in their order.
  std::array<LineTextView*, 4> AllViews() const;

  QToolBar* ToolBar1 = nullptr;
  QToolButton* ToolButton1 = nullptr;
  QWidget* ToolButton3 = nullptr;
  QToolButton* ToolButton2 = nullptr;
  QToolButton* ToolButton4 = nullptr;  // Open
  std::array<QIcon, 3> ImageList1;
  QTabWidget* PageControl1 = nullptr;
  QWidget* TabSheet1 = nullptr;
  LineTextView* Memo1 = nullptr;
  QWidget* TabSheet2 = nullptr;
  LineTextView* Memo2 = nullptr;
  QWidget* TabSheet3 = nullptr;
  LineTextView* Memo3 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  QWidget* missingSheet_ = nullptr;
  LineTextView* missingView_ = nullptr;
  QPushButton* saveMissingButton_ = nullptr;
  QToolButton* viewButton_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QAction* lineNumbersAction_ = nullptr;
  FindBar* findBar_ = nullptr;
  logcompare::ViewSettings view_;

  logcompare::ComparisonRun run_;
  int compareImage_ = kImageIdle;
  // Clear and closing during a run stop it first and take effect once it has ended, so
  // nothing changes the logs under a running comparison.
  bool resetAfterRun_ = false;
  bool closeAfterRun_ = false;
};
