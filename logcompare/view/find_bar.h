#pragma once
// The bar under the pages that finds text in the page shown and goes to a line of it. Ctrl+F
// opens it to find, F3 and Shift+F3 (or Enter and Shift+Enter in its field) go to the next and
// the previous match, and Ctrl+G opens it to take a line number. A search of a long page runs
// a slice of rows at a time between the window's events, and Escape (anywhere in the window)
// stops it; Escape again, or with nothing under way, closes the bar and puts the focus back
// into the page.

#include <QWidget>
#include <functional>
#include <memory>

#include "row_search.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QShortcut;
class QTimer;
class QToolButton;
class LineTextView;

class FindBar : public QWidget {
  Q_OBJECT

 public:
  // `page` gives the view of the page shown.
  FindBar(std::function<LineTextView*()> page, QWidget* parent = nullptr);
  ~FindBar() override;

  void openToFind();
  void openToGoToLine();
  // The next or the previous match of the text last looked for; opens the bar if there is none.
  void findNext(bool forward);
  void close();

  bool isSearching() const { return search_ != nullptr; }
  // What the bar tells the user: the match's line, "No match", a search under way.
  QString status() const;
  QLineEdit* field() const { return field_; }
  QCheckBox* matchCase() const { return matchCase_; }

  // Rows looked at between two turns of the event loop.
  static constexpr std::size_t kRowsPerSlice = 200'000;

 private:
  enum class Mode { Find, GoToLine };

  void open(Mode mode);
  void start(bool forward);
  void searchSlice();
  void stop(const QString& why);
  void goToLine();
  // Stops the search under way, or closes the bar.
  void escape();
  void setStatus(const QString& text);

  std::function<LineTextView*()> page_;
  Mode mode_ = Mode::Find;
  QLabel* label_ = nullptr;
  QLineEdit* field_ = nullptr;
  QCheckBox* matchCase_ = nullptr;
  QToolButton* previous_ = nullptr;
  QToolButton* next_ = nullptr;
  QLabel* status_ = nullptr;
  QToolButton* close_ = nullptr;
  QTimer* slices_ = nullptr;
  QShortcut* escape_ = nullptr;
  QString lastText_;
  LineTextView* searched_ = nullptr;  // the view of the search under way
  std::unique_ptr<logcompare::RowSearch> search_;
};
