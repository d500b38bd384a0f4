#include "comparison_window.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QFrame>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>
#include <new>

#include "file_name.h"
#include "find_bar.h"
#include "log_file.h"
#include "result_file.h"
#include "fixed_colours.h"
#include "message_box.h"
#include "open_dialog.h"
#include "save_dialog.h"
#include "single_byte_codec.h"
#include "window_pictures.h"

namespace {

// 544 x 375 is the whole window, frame and caption included: a 4-pixel border all round and
// a 19-pixel caption, as the kit's other form-based tools count them.
constexpr QSize kFormFrameSize(544, 375);
constexpr int kFrameBorder = 4;
constexpr int kCaptionHeight = 19;
constexpr QSize kToolButtonSize(31, 30);
constexpr QSize kSaveButtonSize(31, 30);
constexpr int kSaveButtonTop = 4;
constexpr int kSeparatorWidth = 8;

const QString kCaptionA = QStringLiteral("Log A");
const QString kCaptionB = QStringLiteral("Log B");
const QString kCaptionResult = QStringLiteral("OK");
const QString kCaptionMissing = QStringLiteral("Missing");
// The result page of a run that was stopped: its counts are those of the part compared.
const QString kCaptionStoppedResult = QStringLiteral("OK (stopped)");
const QString kCaptionStoppedMissing = QStringLiteral("Missing (stopped)");

// The keyboard's way to every command; the tooltips name the keys.
// (Functions, since the standard keys are known only once the application runs.)
QKeySequence openKeys() { return QKeySequence(QKeySequence::Open); }
QKeySequence compareKeys() { return QKeySequence(Qt::Key_F5); }
QKeySequence clearKeys() { return QKeySequence(Qt::CTRL | Qt::Key_L); }
QKeySequence saveKeys() { return QKeySequence(QKeySequence::Save); }
QKeySequence viewKeys() { return QKeySequence(Qt::ALT | Qt::Key_V); }
QKeySequence lineNumberKeys() { return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L); }

QString withKeys(const QString& command, const QKeySequence& keys) {
  return QStringLiteral("%1 (%2)").arg(command, keys.toString(QKeySequence::NativeText));
}

// A tool button is named for a screen reader by what it does, and says its keys when the
// pointer rests on it. It takes the focus from Tab but not from a click, so a click leaves the
// focus in the log the user was in.
void nameCommand(QAbstractButton* button, const QString& command, const QKeySequence& keys) {
  button->setAccessibleName(command);
  button->setToolTip(withKeys(command, keys));
  button->setFocusPolicy(Qt::TabFocus);
}

// A file's name without its folder: the part after the last "/", "\" or ":".
QString fileNameOf(const QString& path) {
  const qsizetype cut =
      std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
  return path.mid(cut + 1);
}

// A page's caption for a log loaded from `path`.
QString captionFor(const QString& path) {
  if (logcompare::FileNameBytes(path) == logcompare::kStandardInputName) {
    return QString::fromLatin1(logcompare::kStandardInputCaption.data(),
                               static_cast<qsizetype>(logcompare::kStandardInputCaption.size()));
  }
  return logcompare::ShownFileName(fileNameOf(path));
}

// A file's name as the error box's single-byte text shows it.
std::string errorBoxName(const QString& path) {
  const std::string bytes = logcompare::FileNameBytes(path);
  return logcompare::ShownFileName(path) == path ? platform::encodeSingleByte(path) : bytes;
}

// The system's reason for a failure (UTF-8, in the user's language) as the box's text shows it.
std::string shownReason(const std::string& reason) {
  return platform::encodeSingleByte(QString::fromUtf8(reason));
}

QStringList droppedFiles(const QMimeData* data) {
  QStringList paths;
  if (data == nullptr) return paths;
  for (const QUrl& url : data->urls()) {
    if (url.isLocalFile()) paths << logcompare::FileNameFromUrl(url);
  }
  return paths;
}

LineTextView* makeLogArea(QWidget* sheet, const QString& name, const QColor& background) {
  auto* memo = new LineTextView(sheet);
  memo->setAccessibleName(name);
  platform::setFixedBackground(memo, background);
  // A bold monospace face with cells about 7 by 15 pixels, so each byte is one cell.
  QFont font(QStringLiteral("DejaVu Sans Mono"));
  font.setStyleHint(QFont::Monospace);
  font.setPixelSize(12);
  font.setBold(true);
  memo->setFont(font);
  auto* layout = new QVBoxLayout(sheet);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(memo);
  return memo;
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Morvek Statistika"));
  setWindowIcon(window_pictures::blueAmpersand());
  QFont formFont(QStringLiteral("DejaVu Sans"));
  formFont.setPointSize(8);
  setFont(formFont);
  resize(kFormFrameSize.width() - 2 * kFrameBorder,
         kFormFrameSize.height() - 2 * kFrameBorder - kCaptionHeight);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // A top-level window's position is that of its frame.
    QRect frame(QPoint(0, 0), kFormFrameSize);
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }

  ImageList1 = {window_pictures::compareStart(), window_pictures::compareStop(),
                window_pictures::clearAll()};

  ToolBar1 = new QToolBar(this);
  ToolBar1->setIconSize(
      QSize(window_pictures::kToolPictureSize, window_pictures::kToolPictureSize));
  ToolBar1->setMovable(false);
  ToolButton1 = new QToolButton(ToolBar1);
  ToolButton1->setAutoRaise(true);
  ToolButton1->setFixedSize(kToolButtonSize);
  ToolButton3 = new QWidget(ToolBar1);
  ToolButton3->setFixedWidth(kSeparatorWidth);
  ToolButton2 = new QToolButton(ToolBar1);
  ToolButton2->setIcon(ImageList1[kImageClear]);
  ToolButton2->setAutoRaise(true);
  ToolButton2->setFixedSize(kToolButtonSize);
  nameCommand(ToolButton2, QStringLiteral("Clear"), clearKeys());
  auto* openSeparator = new QWidget(ToolBar1);
  openSeparator->setFixedWidth(kSeparatorWidth);
  ToolButton4 = new QToolButton(ToolBar1);
  ToolButton4->setIcon(window_pictures::openFolder());
  ToolButton4->setAutoRaise(true);
  ToolButton4->setFixedSize(kToolButtonSize);
  nameCommand(ToolButton4, QStringLiteral("Open"), openKeys());
  auto* viewSeparator = new QWidget(ToolBar1);
  viewSeparator->setFixedWidth(kSeparatorWidth);
  viewButton_ = new QToolButton(ToolBar1);
  viewButton_->setText(QStringLiteral("View"));
  viewButton_->setAutoRaise(true);
  viewButton_->setFixedHeight(kToolButtonSize.height());
  viewButton_->setPopupMode(QToolButton::InstantPopup);
  nameCommand(viewButton_, QStringLiteral("View"), viewKeys());
  ToolBar1->addWidget(ToolButton1);
  ToolBar1->addWidget(ToolButton3);
  ToolBar1->addWidget(ToolButton2);
  ToolBar1->addWidget(openSeparator);
  ToolBar1->addWidget(ToolButton4);
  ToolBar1->addWidget(viewSeparator);
  ToolBar1->addWidget(viewButton_);
  auto* toolBarEdge = new QFrame(this);
  toolBarEdge->setFrameShape(QFrame::HLine);
  toolBarEdge->setFrameShadow(QFrame::Sunken);

  PageControl1 = new QTabWidget(this);
  TabSheet1 = new QWidget;
  Memo1 = makeLogArea(TabSheet1, kCaptionA, QColor(166, 202, 240));
  TabSheet2 = new QWidget;
  Memo2 = makeLogArea(TabSheet2, kCaptionB, QColor(192, 220, 192));
  TabSheet3 = new QWidget;
  Memo3 = makeLogArea(TabSheet3, kCaptionResult, QColor(255, 255, 221));
  missingSheet_ = new QWidget;
  missingView_ = makeLogArea(missingSheet_, kCaptionMissing, QColor(255, 228, 225));
  PageControl1->addTab(TabSheet1, kCaptionA);
  PageControl1->addTab(TabSheet2, kCaptionB);
  PageControl1->addTab(TabSheet3, kCaptionResult);
  PageControl1->addTab(missingSheet_, kCaptionMissing);
  // A click on a tab puts the focus on the tab strip, where a drop loads nothing.
  PageControl1->tabBar()->setFocusPolicy(Qt::StrongFocus);

  BitBtn1 = new QPushButton(TabSheet3);
  BitBtn1->setIcon(window_pictures::floppyDisk());
  BitBtn1->setIconSize(QSize(window_pictures::kToolPictureSize, window_pictures::kToolPictureSize));
  BitBtn1->setFixedSize(kSaveButtonSize);
  nameCommand(BitBtn1, QStringLiteral("Save"), saveKeys());
  BitBtn1->raise();
  TabSheet3->installEventFilter(this);
  saveMissingButton_ = new QPushButton(missingSheet_);
  saveMissingButton_->setIcon(window_pictures::floppyDisk());
  saveMissingButton_->setIconSize(BitBtn1->iconSize());
  saveMissingButton_->setFixedSize(kSaveButtonSize);
  nameCommand(saveMissingButton_, QStringLiteral("Save Missing"), saveKeys());
  missingSheet_->installEventFilter(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBar1);
  layout->addWidget(toolBarEdge);
  layout->addWidget(PageControl1, 1);
  findBar_ = new FindBar([this] { return ShownView(); }, this);
  layout->addWidget(findBar_);

  connect(ToolButton1, &QToolButton::clicked, this, &TForm1::ToolButton1Click);
  connect(ToolButton2, &QToolButton::clicked, this, &TForm1::ToolButton2Click);
  connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
  connect(saveMissingButton_, &QPushButton::clicked, this,
          [this] { SaveResultPage(missingView_); });
  connect(ToolButton4, &QToolButton::clicked, this, &TForm1::OpenClick);
  connect(PageControl1, &QTabWidget::currentChanged, this, &TForm1::UpdateOpenButton);
  // The keys work from anywhere in the window, whichever page is shown.
  connect(new QShortcut(openKeys(), this), &QShortcut::activated, this, &TForm1::OpenClick);
  connect(new QShortcut(compareKeys(), this), &QShortcut::activated, this,
          &TForm1::ToolButton1Click);
  connect(new QShortcut(clearKeys(), this), &QShortcut::activated, this,
          &TForm1::ToolButton2Click);
  connect(new QShortcut(saveKeys(), this), &QShortcut::activated, this, &TForm1::SaveShownResult);
  connect(new QShortcut(viewKeys(), this), &QShortcut::activated, viewButton_,
          &QToolButton::showMenu);
  BuildViewMenu();
  SetTabOrder();

  run_.Missing = &missingView_->store();
  run_.PumpEvents = [this] { PumpEvents(); };
  run_.RunStarted = [this] {
    SetCompareImage(kImageRunning);
    SetLogsReadOnly(true);
    UpdateOpenButton();
  };
  run_.RunFinished = [this] {
    PageControl1->setTabText(PageControl1->indexOf(TabSheet3),
                             run_.Stopped ? kCaptionStoppedResult : kCaptionResult);
    PageControl1->setTabText(PageControl1->indexOf(missingSheet_),
                             run_.Stopped ? kCaptionStoppedMissing : kCaptionMissing);
    SetCompareImage(kImageIdle);
    SetLogsReadOnly(false);
    UpdateOpenButton();
  };
  SetCompareImage(kImageIdle);
  FormCreate();
}

void TForm1::FormCreate() {
  setAcceptDrops(true);
}

void TForm1::FormShow() {
  Reset();
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm1::Reset() {
  Memo1->clear();
  Memo2->clear();
  Memo3->clear();
  missingView_->clear();
  PageControl1->setCurrentWidget(TabSheet1);
  PageControl1->setTabText(0, kCaptionA);
  PageControl1->setTabText(1, kCaptionB);
  PageControl1->setTabText(2, kCaptionResult);
  PageControl1->setTabText(3, kCaptionMissing);
  Memo1->setFocus();
}

void TForm1::SetCompareImage(int image) {
  compareImage_ = image;
  ToolButton1->setIcon(ImageList1[static_cast<std::size_t>(image)]);
  // The button is named for what a press does now.
  nameCommand(ToolButton1,
              image == kImageRunning ? QStringLiteral("Stop") : QStringLiteral("Compare"),
              compareKeys());
}

// Tab goes the way the eye reads: the tool bar, the page tabs, the page shown, its Save button.
void TForm1::SetTabOrder() {
  QWidget* const order[] = {ToolButton1, ToolButton2,  ToolButton4,  viewButton_, PageControl1->tabBar(),
                            Memo1,       Memo2,        Memo3,        BitBtn1,
                            missingView_, saveMissingButton_};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
}

std::array<LineTextView*, 4> TForm1::AllViews() const {
  return {Memo1, Memo2, Memo3, missingView_};
}

// The View menu: how the pages show text, remembered between runs.
void TForm1::BuildViewMenu() {
  view_ = logcompare::LoadViewSettings();
  viewMenu_ = new QMenu(QStringLiteral("View"), this);
  QMenu* encodings = viewMenu_->addMenu(QStringLiteral("&Encoding of lines not in UTF-8"));
  auto* group = new QActionGroup(encodings);
  for (const logcompare::CodePageInfo& info : logcompare::kCodePages) {
    QAction* action = encodings->addAction(QString::fromLatin1(info.title));
    action->setCheckable(true);
    action->setChecked(info.page == view_.codePage);
    group->addAction(action);
    connect(action, &QAction::triggered, this, [this, page = info.page] {
      SetCodePage(page);
      logcompare::SaveViewSettings(view_);
    });
  }
  viewMenu_->addSeparator();
  lineNumbersAction_ = viewMenu_->addAction(QStringLiteral("&Line numbers"));
  lineNumbersAction_->setCheckable(true);
  lineNumbersAction_->setChecked(view_.lineNumbers);
  lineNumbersAction_->setShortcut(lineNumberKeys());
  connect(lineNumbersAction_, &QAction::toggled, this, [this](bool shown) {
    SetLineNumbersShown(shown);
    logcompare::SaveViewSettings(view_);
  });
  viewMenu_->addSeparator();
  // The search commands work on the page shown, whichever it is.
  const auto addCommand = [this](const QString& text, const QKeySequence& keys, auto slot) {
    QAction* action = viewMenu_->addAction(text);
    action->setShortcut(keys);
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  QAction* commands[] = {
      lineNumbersAction_,
      addCommand(QStringLiteral("&Find..."), QKeySequence(QKeySequence::Find),
                 [this] { findBar_->openToFind(); }),
      addCommand(QStringLiteral("Find &next"), QKeySequence(Qt::Key_F3),
                 [this] { findBar_->findNext(true); }),
      addCommand(QStringLiteral("Find &previous"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
                 [this] { findBar_->findNext(false); }),
      addCommand(QStringLiteral("&Go to line..."), QKeySequence(Qt::CTRL | Qt::Key_G),
                 [this] { findBar_->openToGoToLine(); }),
  };
  // Their keys work with the menu closed.
  for (QAction* action : commands) addAction(action);
  viewButton_->setMenu(viewMenu_);
  SetCodePage(view_.codePage);
  SetLineNumbersShown(view_.lineNumbers);
}

void TForm1::SetLineNumbersShown(bool shown) {
  view_.lineNumbers = shown;
  for (LineTextView* view : AllViews()) view->setLineNumbersShown(shown);
}

LineTextView* TForm1::ShownView() const {
  QWidget* page = PageControl1->currentWidget();
  if (page == TabSheet1) return Memo1;
  if (page == TabSheet2) return Memo2;
  if (page == TabSheet3) return Memo3;
  return missingView_;
}

void TForm1::SetCodePage(logcompare::CodePage page) {
  view_.codePage = page;
  for (LineTextView* view : AllViews()) view->setCodePage(page);
}

LineTextView* TForm1::ShownLog() const {
  if (PageControl1->currentWidget() == TabSheet1) return Memo1;
  if (PageControl1->currentWidget() == TabSheet2) return Memo2;
  return nullptr;
}

// Open loads into the log page shown, so it has nothing to do on the result page, and nothing
// may change the logs under a running comparison.
void TForm1::UpdateOpenButton() {
  ToolButton4->setEnabled(ShownLog() != nullptr && !isComparing());
}

// Open: a file chosen in a dialog goes into the log page shown, as a file dropped there would.
void TForm1::OpenClick() {
  LineTextView* memo = ShownLog();
  if (memo == nullptr || isComparing()) return;
  QWidget* sheet = PageControl1->currentWidget();
  const std::optional<QString> chosen = platform::askOpenFileName(
      this, QStringLiteral("Open %1").arg(memo == Memo1 ? kCaptionA : kCaptionB));
  if (!chosen) return;
  if (LoadIntoLog(*chosen, memo, sheet)) memo->setFocus(Qt::OtherFocusReason);
}

void TForm1::SetLogsReadOnly(bool readOnly) {
  Memo1->setReadOnly(readOnly);
  Memo2->setReadOnly(readOnly);
}

void TForm1::PumpEvents() {
  // One catch-up of the result pages per pump, however many lines the run appended.
  Memo3->textChanged();
  missingView_->textChanged();
  QApplication::processEvents();
}

void TForm1::ToolButton1Click() {
  if (compareImage_ == kImageRunning) {
    run_.StopRequested = true;
    return;
  }
  StartComparison();
}

void TForm1::StartComparison() {
  bool ran = false;
  try {
    ran = logcompare::CompareLogs(run_, Memo1->text(), Memo2->text(), Memo3->store());
  } catch (const std::bad_alloc&) {
    // The run is abandoned where it stood; a result without its counts would mislead, and
    // dropping it gives the memory back.
    Memo3->store().Clear();
    Memo3->textChanged();
    missingView_->store().Clear();
    missingView_->textChanged();
    run_.RunFinished();
    platform::showErrorBox(this, logcompare::kOutOfMemoryText);
    ran = false;
  }
  if (!ran) {
    FinishPendingRequests();
    return;
  }
  Memo3->textChanged();
  missingView_->textChanged();
  missingView_->moveCaretToEnd();
  if (FinishPendingRequests()) return;
  const QWidget* focused = focusWidget();
  const bool focusOnHiddenPage =
      focused != nullptr && (TabSheet1->isAncestorOf(focused) || TabSheet2->isAncestorOf(focused));
  PageControl1->setCurrentWidget(TabSheet3);
  if (focusOnHiddenPage) Memo3->setFocus();
  Memo3->moveCaretToEnd();
}

bool TForm1::FinishPendingRequests() {
  if (closeAfterRun_) {
    closeAfterRun_ = false;
    resetAfterRun_ = false;
    close();
    return true;
  }
  if (resetAfterRun_) {
    resetAfterRun_ = false;
    Reset();
    return true;
  }
  return false;
}

void TForm1::ToolButton2Click() {
  if (isComparing()) {
    run_.StopRequested = true;
    resetAfterRun_ = true;
    return;
  }
  Reset();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (isComparing()) {
    run_.StopRequested = true;
    closeAfterRun_ = true;
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void TForm1::BitBtn1Click() {
  SaveResultPage(Memo3);
}

void TForm1::SaveShownResult() {
  SaveResultPage(PageControl1->currentWidget() == missingSheet_ ? missingView_ : Memo3);
}

void TForm1::SaveResultPage(const LineTextView* page) {
  platform::SaveRequest request;
  request.caption = QStringLiteral("Save As");
  // The pattern in the last brackets is what lists files: "*", since "*.*" would hide every
  // name without a dot here. The description keeps its "(*.*)".
  request.filters = {QStringLiteral("All files (*.*) (*)")};
  request.defaultSuffix = QStringLiteral("txt");
  request.confirmOverwrite = true;
  const std::optional<QString> chosen = platform::askSaveFileName(this, request);
  if (!chosen) return;
  logcompare::SaveOutcome outcome = logcompare::SaveOutcome::Saved;
  std::string reason;
  try {
    outcome =
        logcompare::SaveLinesWithCrLf(logcompare::FileNameBytes(*chosen), page->text(), &reason);
  } catch (const std::bad_alloc&) {
    platform::showErrorBox(this, logcompare::kOutOfMemoryText);
    return;
  }
  switch (outcome) {
    case logcompare::SaveOutcome::Saved:
      break;
    case logcompare::SaveOutcome::CannotCreate:
      platform::showErrorBox(this, "Cannot create file " + errorBoxName(*chosen),
                             shownReason(reason));
      break;
    case logcompare::SaveOutcome::WriteFailed:
      platform::showErrorBox(this, "Failed to Save Stream", shownReason(reason));
      break;
  }
}

TForm1::FocusedLog TForm1::focusedLog() const {
  // The window's own focus, which it keeps while another program is active during a drag.
  const QWidget* focused = focusWidget();
  if (focused == nullptr) return FocusedLog::None;
  if (focused == TabSheet1 || focused == Memo1) return FocusedLog::A;
  if (focused == TabSheet2 || focused == Memo2) return FocusedLog::B;
  return FocusedLog::None;
}

bool TForm1::LoadIntoLog(const QString& path, LineTextView* memo, QWidget* sheet) {
  logcompare::LoadedLog loaded;
  try {
    loaded = logcompare::LoadLogFile(logcompare::FileNameBytes(path));
  } catch (const std::bad_alloc&) {
    platform::showErrorBox(this, logcompare::kOutOfMemoryText);
    return false;
  }
  if (loaded.outcome != logcompare::LoadOutcome::Loaded) {
    platform::showErrorBox(this, logcompare::LoadFailureText(loaded.outcome, errorBoxName(path)),
                           shownReason(loaded.reason));
    return false;
  }
  if (loaded.looksBinary && !AcceptBinaryFile(path)) return false;
  memo->setText(std::move(loaded.text));
  PageControl1->setTabText(PageControl1->indexOf(sheet), captionFor(path));
  return true;
}

bool TForm1::AcceptBinaryFile(const QString& path) {
  const QString text =
      QStringLiteral("%1 looks binary (NUL bytes in its first 64 KiB); it may be a damaged log.\n\n"
                     "Load it all the same?")
          .arg(logcompare::ShownFileName(path));
  // Where nobody can answer, the warning goes to standard error and the file loads.
  return platform::askToGoOn(this, QCoreApplication::applicationName(), text, true);
}

void TForm1::OpenFiles(const QStringList& paths) {
  PageControl1->setCurrentWidget(TabSheet1);
  Memo1->setFocus();
  FilesDropped(paths);
}

void TForm1::FilesDropped(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const FocusedLog focus = focusedLog();
  if (focus == FocusedLog::None) return;
  LineTextView* first = focus == FocusedLog::A ? Memo1 : Memo2;
  LineTextView* second = focus == FocusedLog::A ? Memo2 : Memo1;
  QWidget* firstSheet = focus == FocusedLog::A ? TabSheet1 : TabSheet2;
  QWidget* secondSheet = focus == FocusedLog::A ? TabSheet2 : TabSheet1;
  if (!LoadIntoLog(paths[0], first, firstSheet)) return;
  if (paths.size() < 2) return;
  // Files after the second are ignored.
  if (!LoadIntoLog(paths[1], second, secondSheet)) return;
  run_.StopRequested = false;
  SetCompareImage(kImageIdle);
  StartComparison();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event) {
  // The logs are read-only while a comparison runs, and a drop does not start a second one.
  if (!isComparing() && !droppedFiles(event->mimeData()).isEmpty()) {
    event->acceptProposedAction();
  }
}

void TForm1::dragMoveEvent(QDragMoveEvent* event) {
  if (!isComparing()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event) {
  if (isComparing()) return;
  const QStringList paths = droppedFiles(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  FilesDropped(paths);
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if ((watched == TabSheet3 || watched == missingSheet_) && event->type() == QEvent::Resize) {
    PlaceSaveButtons();
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::PlaceSaveButtons() {
  // At the top right of each result page, clear of its vertical scroll bar.
  const int scrollBarWidth = Memo3->verticalScrollBar()->sizeHint().width();
  for (auto [button, sheet] : {std::pair{BitBtn1, TabSheet3}, {saveMissingButton_, missingSheet_}}) {
    button->move(sheet->width() - scrollBarWidth - kSaveButtonSize.width() - 4, kSaveButtonTop);
    button->raise();
  }
}
