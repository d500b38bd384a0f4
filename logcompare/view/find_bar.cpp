/*
 * Finds text in, or moves the caret to a numbered line of, whichever view page_() returns at the
 * time. A search is a RowSearch held in search_: start() builds it and runs the first slice, and
 * searchSlice() steps it again from a timer until it matches or fails. stop() is the common way to
 * drop a search, and it runs before a new one, on an edited text or case, and on closing. Results
 * reach the user as a selection in the searched view and as text in the status label.
 */
#include "find_bar.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>

#include "line_text_view.h"

namespace {

QToolButton* makeButton(QWidget* parent, const QString& text, const QString& name) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setAccessibleName(name);
  button->setToolTip(name);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::TabFocus);
  return button;
}

}  // namespace

FindBar::FindBar(std::function<LineTextView*()> page, QWidget* parent)
    : QWidget(parent), page_(std::move(page)) {
  label_ = new QLabel(QStringLiteral("&Find:"), this);
  field_ = new QLineEdit(this);
  field_->setAccessibleName(QStringLiteral("Find"));
  label_->setBuddy(field_);
  matchCase_ = new QCheckBox(QStringLiteral("Match &case"), this);
  previous_ = makeButton(this, QStringLiteral("\u25B2"), QStringLiteral("Previous match (Shift+F3)"));
  next_ = makeButton(this, QStringLiteral("\u25BC"), QStringLiteral("Next match (F3)"));
  status_ = new QLabel(this);
  status_->setAccessibleName(QStringLiteral("Search status"));
  close_ = makeButton(this, QStringLiteral("\u2715"), QStringLiteral("Close (Escape)"));
  slices_ = new QTimer(this);
  // A zero interval fires once the event loop has handled what is waiting, so typing and painting
  // get their turn between slices.
  slices_->setInterval(0);

  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 4, 2);
  layout->addWidget(label_);
  layout->addWidget(field_, 1);
  layout->addWidget(matchCase_);
  layout->addWidget(previous_);
  layout->addWidget(next_);
  layout->addWidget(status_, 1);
  layout->addWidget(close_);

  connect(field_, &QLineEdit::returnPressed, this, [this] {
    if (mode_ == Mode::GoToLine) {
      goToLine();
    } else {
      // returnPressed carries no modifiers, so Shift is read from the application's keyboard
      // state.
      start(!(QGuiApplication::keyboardModifiers() & Qt::ShiftModifier));
    }
  });
  connect(previous_, &QToolButton::clicked, this, [this] { start(false); });
  connect(next_, &QToolButton::clicked, this, [this] { start(true); });
  connect(close_, &QToolButton::clicked, this, &FindBar::close);
  connect(slices_, &QTimer::timeout, this, &FindBar::searchSlice);
  // Escape works from anywhere in the window while the bar is open, the page included.
  escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), parent != nullptr ? parent : this);
  // Enabled just while the bar is open; otherwise it would take Escape from the rest of the
  // window.
  escape_->setEnabled(false);
  connect(escape_, &QShortcut::activated, this, &FindBar::escape);
  // A new text or case is a new search.
  connect(field_, &QLineEdit::textEdited, this, [this] { stop({}); });
  connect(matchCase_, &QCheckBox::toggled, this, [this] { stop({}); });
  hide();
}

FindBar::~FindBar() = default;

// Changing mode drops the search and the field's content, since a search text is no line number.
// Reopening in the same mode keeps both.
void FindBar::open(Mode mode) {
  if (mode != mode_) {
    stop({});
    field_->clear();
  }
  mode_ = mode;
  const bool find = mode == Mode::Find;
  label_->setText(find ? QStringLiteral("&Find:") : QStringLiteral("&Go to line:"));
  field_->setAccessibleName(find ? QStringLiteral("Find") : QStringLiteral("Go to line"));
  // QLineEdit holds back returnPressed until its validator accepts the text, so an empty field or
  // 0 does not reach goToLine(). The upper bound is not the row count, which goToLine() checks
  // itself.
  field_->setValidator(find ? nullptr : new QIntValidator(1, INT_MAX, field_));
  if (find && field_->text().isEmpty()) field_->setText(lastText_);
  for (QWidget* control : {static_cast<QWidget*>(matchCase_), static_cast<QWidget*>(previous_),
                           static_cast<QWidget*>(next_)}) {
    control->setVisible(find);
  }
  if (!find) {
    const LineTextView* view = page_();
    setStatus(view == nullptr ? QString()
                              : QStringLiteral("1 to %1").arg(view->text().RowCount()));
  }
  show();
  escape_->setEnabled(true);
  field_->setFocus(Qt::ShortcutFocusReason);
  field_->selectAll();
}

void FindBar::openToFind() {
  open(Mode::Find);
}

void FindBar::openToGoToLine() {
  open(Mode::GoToLine);
}

void FindBar::findNext(bool forward) {
  if (lastText_.isEmpty() && (mode_ != Mode::Find || field_->text().isEmpty())) {
    openToFind();
    return;
  }
  // open() puts lastText_ into an empty field, and start() reads the field, so this has to come
  // first.
  if (mode_ != Mode::Find || !isVisible()) {
    open(Mode::Find);
  }
  start(forward);
}

void FindBar::close() {
  stop({});
  hide();
  escape_->setEnabled(false);
  if (LineTextView* view = page_()) view->setFocus(Qt::OtherFocusReason);
}

QString FindBar::status() const {
  return status_->text();
}

void FindBar::setStatus(const QString& text) {
  status_->setText(text);
  // The label is the bar's voice: a screen reader hears what it says.
  status_->setAccessibleDescription(text);
}

void FindBar::start(bool forward) {
  stop({});
  const QString text = field_->text();
  LineTextView* view = page_();
  if (text.isEmpty() || view == nullptr) return;
  lastText_ = text;
  // Starting from the far end of the selection keeps the current match from being found again:
  // with columns 4 to 7 selected, forward starts at 7 and backward at 4.
  const LineTextView::Position from =
      forward ? std::max(view->caret(), view->selectionAnchor())
              : std::min(view->caret(), view->selectionAnchor());
  // Remembered because page_() may return another view by the time a later slice finds the match.
  searched_ = view;
  search_ = std::make_unique<logcompare::RowSearch>(
      view->text(),
      logcompare::SearchPattern::Make(text, view->codePage(), matchCase_->isChecked()),
      logcompare::RowPlace{from.row, from.column}, forward);
  // The first slice runs at once, so a short search ends without the timer.
  searchSlice();
}

void FindBar::searchSlice() {
  if (search_ == nullptr) return;
  const logcompare::RowSearch::Status status = search_->Step(kRowsPerSlice);
  if (status == logcompare::RowSearch::Status::Searching) {
    setStatus(QStringLiteral("Searching, %1 lines so far (Escape stops)")
                  .arg(search_->rowsSearched()));
    slices_->start();
    return;
  }
  slices_->stop();
  if (status == logcompare::RowSearch::Status::NotFound) {
    stop(QStringLiteral("No match"));
    return;
  }
  // The results are copied out first because reset() destroys the object that holds them.
  const logcompare::RowPlace match = search_->match();
  const std::size_t length = search_->matchLength();
  const bool wrapped = search_->wrapped();
  LineTextView* view = searched_;
  search_.reset();
  searched_ = nullptr;
  // The first call drops the anchor at the match's start and the second extends from it, leaving
  // the caret at the end, where a forward search resumes.
  view->setCaret({match.row, match.column});
  view->setCaret({match.row, match.column + length}, true);
  setStatus(QStringLiteral("Line %1%2").arg(match.row + 1).arg(
      wrapped ? QStringLiteral(", from the other end") : QString()));
}

void FindBar::stop(const QString& why) {
  slices_->stop();
  search_.reset();
  searched_ = nullptr;
  setStatus(why);
}

void FindBar::goToLine() {
  LineTextView* view = page_();
  bool number = false;
  const qulonglong line = field_->text().toULongLong(&number);
  // A refused number leaves the bar open with the allowed range in the status, ready for
  // correction.
  if (view == nullptr || !number || line == 0 || line > view->text().RowCount()) {
    setStatus(QStringLiteral("No line %1: 1 to %2")
                  .arg(field_->text())
                  .arg(view == nullptr ? 0 : view->text().RowCount()));
    return;
  }
  hide();
  escape_->setEnabled(false);
  view->setCaret({static_cast<std::size_t>(line - 1), 0});
  view->setFocus(Qt::OtherFocusReason);
}

void FindBar::escape() {
  if (isSearching()) {
    stop(QStringLiteral("Stopped"));
  } else {
    close();
  }
}
