#include "tester_window.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QFileInfo>
#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <unistd.h>
#include <QValidator>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <new>

#include "bar_chart.h"
#include "test_list.h"
#include "button_pictures.h"
#include "byte_input_guard.h"
#include "clock.h"
#include "fixed_colours.h"
#include "message_box.h"
#include "notes_text.h"
#include "picture_box.h"
#include "randomness_verdict.h"
#include "single_byte_codec.h"
#include "word_input.h"

namespace randtest {
namespace {

const QColor kMoneyGreen(192, 220, 192);
const QColor kSkyBlue(166, 202, 240);
// The verdict's colours: passed, weak, failed, and not yet judged.
const QColor kVerdictGreen(120, 200, 120);
const QColor kVerdictAmber(240, 190, 60);
const QColor kVerdictRed(200, 40, 40);
const QColor kVerdictGrey(200, 200, 200);
// The count fields hold any 64-bit count in full: 20 digits.
constexpr int kCountFieldWidth = 130;
// Qt's widgets do not survive an allocation that fails while they are made or first painted
// (they write through the null pointer). The window therefore asks for this much room before
// it makes them, several times what they and the first paint take, and gives it back at once:
// where it cannot be had, making the window fails as a whole with std::bad_alloc.
constexpr std::size_t kRoomForWidgets = std::size_t{16} << 20;
// The room kept for saying that memory ran out: given back when it does, so that the box and
// the repaints find some, and taken again after the box where it can be.
constexpr std::size_t kRoomForTheBox = std::size_t{4} << 20;

QFont sansSerifFont() {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(11);
  return font;
}

// The bold fixed-pitch system font of the value fields and the notes.
QFont fixedSystemFont() {
  QFont font(QStringLiteral("Liberation Mono"));
  font.setPixelSize(13);
  font.setBold(true);
  return font;
}

// A fixed background comes with a text colour that reads on it, whatever the desktop's theme.
void setBackground(QWidget* widget, const QColor& colour) {
  platform::setFixedBackground(widget, colour, {QPalette::Base, QPalette::Button});
}

QLabel* addLabel(QWidget* parent, const char* text, int left, int top, int width = 0,
                 int height = 0, Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignTop) {
  auto* label = new QLabel(QString::fromLatin1(text), parent);
  label->setAlignment(alignment);
  if (width > 0) {
    label->setGeometry(left, top, width, height);
  } else {
    label->move(left, top);
    label->adjustSize();
  }
  return label;
}

QLineEdit* addEdit(QWidget* parent, const char* text, QRect place) {
  auto* edit = new QLineEdit(QString::fromLatin1(text), parent);
  edit->setGeometry(place);
  return edit;
}

// A read-only field with the money-green background.
QLineEdit* addFigureField(QWidget* parent, QRect place) {
  QLineEdit* edit = addEdit(parent, "12345678", place);
  edit->setReadOnly(true);
  setBackground(edit, kMoneyGreen);
  return edit;
}

QFrame* addPanel(QWidget* parent, QFrame::Shadow outer) {
  auto* panel = new QFrame(parent);
  panel->setFrameStyle(QFrame::Panel | outer);
  panel->setLineWidth(1);
  return panel;
}

// Letters typed into the initial value are taken as upper case; one whose capital has no byte
// stays as typed, so "Set" reads what the field shows.
class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    for (QChar& ch : input) {
      if (platform::isEncodable(ch.toUpper())) ch = ch.toUpper();
    }
    return Acceptable;
  }
};

template <class Field>
void setTextIfDiffers(Field* field, const std::string& text) {
  const QString shown = platform::decodeSingleByte(text);
  if (field->text() != shown) field->setText(shown);
}

// The rows of the generator list are 13 pixels high, whatever the style would make them.
class ThirteenPixelRows : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), 13};
  }
};

const QColor& colourOf(Verdict verdict) {
  switch (verdict) {
    case Verdict::Passed:
      return kVerdictGreen;
    case Verdict::Weak:
      return kVerdictAmber;
    case Verdict::Failed:
      return kVerdictRed;
    case Verdict::TooFewValues:
      break;
  }
  return kVerdictGrey;
}

// The short p-value of the tests table, or "-" while the test waits for values.
std::string shortPValue(const std::optional<TailProbability>& tail) {
  if (!tail) return "-";
  char text[24];
  // At most seven characters, for the narrow column: far tails with one digit.
  if (tail->complement > 0 && tail->complement < 0.001) {
    std::snprintf(text, sizeof text, "1-%.0e", tail->complement);
  } else if (tail->p > 0 && tail->p < 0.001) {
    std::snprintf(text, sizeof text, "%.0e", tail->p);
  } else {
    std::snprintf(text, sizeof text, "%.2g", tail->p);
  }
  return text;
}

QImage blankScatterPicture() {
  QImage picture(256, 256, QImage::Format_RGB32);
  picture.fill(Qt::white);
  return picture;
}

}  // namespace

// The clock of the platform and the scatter picture of the second page. A picture without
// pixels (its copy found no memory) ends the run as memory running out anywhere in it does.
class TForm1::Host : public TesterHost {
 public:
  explicit Host(TForm1& form) : form_(form) {}
  std::uint32_t tickCount() override { return platform::tickCount(); }
  TimeOfDay utcTimeOfDay() override {
    const platform::TimeOfDay now = platform::utcTimeOfDay();
    return {now.hour, now.minute, now.second, now.millisecond};
  }
  // Sets the pixel in the picture only; the 200 ms repaint brings it to the screen.
  void plotPoint(const ScatterPoint& point) override {
    QImage& picture = form_.Image2->picture();
    if (picture.width() != 256 || picture.height() != 256) throw std::bad_alloc();
    uchar* line = picture.scanLine(point.y);
    if (line == nullptr) throw std::bad_alloc();
    reinterpret_cast<QRgb*>(line)[point.x] = qRgb(point.red, point.green, point.blue);
  }
  // A value's point is at x = bits 16-23 and y = bits 24-31, so in a picture of 256 pixels to a
  // line its place is the value's upper half; its colour comes from the lower half.
  void plotValues(std::span<const std::uint32_t> values) override {
    QImage& picture = form_.Image2->picture();
    if (picture.bytesPerLine() != 256 * 4 || picture.height() != 256) {
      TesterHost::plotValues(values);
      return;
    }
    auto* pixels = reinterpret_cast<QRgb*>(picture.bits());
    if (pixels == nullptr) throw std::bad_alloc();
    for (std::uint32_t value : values) {
      // scatterPointOf's colour: red, green and blue from 5, 5 and 6 bits of the lower half.
      const std::uint32_t red = (value & 31u) << 3;
      const std::uint32_t green = ((value >> 5) & 31u) << 3;
      const std::uint32_t blue = ((value >> 10) & 63u) << 2;
      pixels[value >> 16] = 0xFF000000u | (red << 16) | (green << 8) | blue;
    }
  }

 private:
  TForm1& form_;
};

// The event handling of a run. A pass over the event queue costs microseconds and even a
// clock reading costs far more than a value, so the clock is read only every few thousand
// values (some microseconds of run time) and the queue is looked at about once a millisecond.
// Between two looks no event is handled, exactly as if none had been waiting.
class TForm1::Pump : public RunPump {
 public:
  void pump() override {
    if (std::chrono::steady_clock::now() - lastLook_ < std::chrono::milliseconds(1)) return;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    lastLook_ = std::chrono::steady_clock::now();
  }
  unsigned cyclesPerPump() const override { return 8192; }

 private:
  std::chrono::steady_clock::time_point lastLook_{};
};

TForm1::TForm1(QWidget* parent, std::span<const TestEntry> tests)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      tests_(tests),
      host_(std::make_unique<Host>(*this)),
      pump_(std::make_unique<Pump>()),
      tester_(*host_, SideInputChoices{}, tests),
      roomForTheBox_(::operator new(kRoomForTheBox)) {
  ::operator delete(::operator new(kRoomForWidgets));
  setWindowTitle(QStringLiteral("Random Test"));
  setFixedSize(534, 326);
  setFont(sansSerifFont());
  setWindowIcon(QIcon(iconPicture()));

  PageControl1 = new QTabWidget(this);
  PageControl1->setGeometry(0, 0, 534, 326);
  TabSheet1 = new QWidget;
  TabSheet2 = new QWidget;
  TabSheet3 = new QWidget;
  PageControl1->addTab(TabSheet1, QStringLiteral("TabSheet1"));
  PageControl1->addTab(TabSheet2, QStringLiteral("TabSheet2"));
  PageControl1->addTab(TabSheet3, QStringLiteral("TabSheet3"));
  buildFirstPage();
  // The carried word of Generators 2 to 4 starts from the address of the start button: one
  // value for the life of the program, different from one start of the program to the next.
  tester_.setSideInputChoices(
      {SideInputChoices{}.sideFlags,
       static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(SpeedButton1)) | 1u});
  buildSecondPage();
  buildThirdPage();

  Timer1 = new QTimer(this);
  Timer1->setInterval(500);
  connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
  Timer2 = new QTimer(this);
  Timer2->setInterval(200);
  connect(Timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);

  centreOnScreen();
  FormCreate();
  Timer1->start();
  Timer2->start();
}

TForm1::~TForm1() {
  if (inputFd_ > STDIN_FILENO) ::close(inputFd_);
}

void TForm1::offerInput(const std::string& path) {
  std::string error;
  const std::optional<int> fd = openWordInput(path, error);
  if (!fd) {
    platform::showErrorBox(this, error);
    return;
  }
  inputFd_ = *fd;
  input_ = std::make_unique<WordInput>(inputFd_);
  const QString name = path == "-" ? QStringLiteral("Standard input")
                                   : QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName();
  ComboBox1->addItem(name);
  inputIndex_ = ComboBox1->count() - 1;
  ComboBox1->setItemData(inputIndex_, QString::fromLocal8Bit(path.c_str()), Qt::ToolTipRole);
  ComboBox1->setCurrentIndex(inputIndex_);
}

void TForm1::enableSourceControls() {
  const bool generator = ComboBox1->currentIndex() != inputIndex_;
  for (QWidget* control : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2),
                           static_cast<QWidget*>(Edit3)}) {
    control->setEnabled(generator);
  }
}

void TForm1::buildFirstPage() {
  auto* pageLayout = new QVBoxLayout(TabSheet1);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  QFrame* panel2 = addPanel(TabSheet1, QFrame::Sunken);
  pageLayout->addWidget(panel2);

  QLabel* label4 =
      addLabel(panel2, "&Initial Random", 24, 24, 80, 15, Qt::AlignHCenter | Qt::AlignTop);
  Edit3 = addEdit(panel2, "12345678", QRect(22, 42, 80, 24));
  label4->setBuddy(Edit3);
  Edit3->setFont(fixedSystemFont());
  Edit3->setMaxLength(8);
  Edit3->setValidator(new UpperCaseValidator(Edit3));
  platform::refuseUnencodableInput(Edit3);
  Button1 = new QPushButton(QStringLiteral("&Set"), panel2);
  Button1->setGeometry(104, 42, 27, 25);

  QLabel* label1 =
      addLabel(panel2, "C&urent Random", 22, 74, 80, 15, Qt::AlignHCenter | Qt::AlignTop);
  Edit1 = addFigureField(panel2, QRect(22, 88, 80, 24));
  label1->setBuddy(Edit1);
  Edit1->setFont(fixedSystemFont());
  Edit1->setMaxLength(8);
  Button2 = new QPushButton(QStringLiteral(">>"), panel2);
  Button2->setGeometry(104, 88, 27, 25);

  QLabel* label3 = addLabel(panel2, "Count &Pre Over", 28, 120, 83, 15);
  Edit7 = addFigureField(panel2, QRect(12, 134, kCountFieldWidth, 19));
  label3->setBuddy(Edit7);
  Edit8 = addEdit(panel2, "", QRect(22, 174, 151, 21));
  addLabel(panel2, "Ma&x / Min %", 178, 178, 61, 15)->setBuddy(Edit8);

  ProgressBar1 = new QProgressBar(panel2);
  ProgressBar2 = new QProgressBar(panel2);
  ProgressBar1->setGeometry(22, 204, 253, 21);
  ProgressBar2->setGeometry(22, 228, 253, 21);
  ProgressBar1->setAccessibleName(QStringLiteral("Highest bit frequency %"));
  ProgressBar2->setAccessibleName(QStringLiteral("Lowest bit frequency %"));
  for (QProgressBar* bar : {ProgressBar1, ProgressBar2}) {
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
  }
  chartScaleLabel = addLabel(panel2, "", 22, 255, 370, 15);
  pValuesLabel = addLabel(panel2, "", 22, 272, 370, 15);
  // The verdict stands beside both lines, under the buttons, as a coloured field.
  verdictLabel = addLabel(panel2, "", 404, 253, 108, 34, Qt::AlignCenter);
  verdictLabel->setAutoFillBackground(true);
  verdictLabel->setWordWrap(true);
  verdictLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  QFont verdictFont = verdictLabel->font();
  verdictFont.setBold(true);
  verdictLabel->setFont(verdictFont);
  // Its text is what a screen reader reads; the description says what the text is.
  verdictLabel->setAccessibleDescription(QStringLiteral("Verdict"));

  // A row for the bits, one for the zeros and one for each test of the battery's list.
  testsTable = new QTableWidget(static_cast<int>(2 + tests_.size()), 3, panel2);
  testsTable->setGeometry(404, 80, 108, 170);
  testsTable->setHorizontalHeaderLabels({QStringLiteral("Test"), QStringLiteral("p"), QString()});
  testsTable->verticalHeader()->hide();
  testsTable->horizontalHeader()->setMinimumSectionSize(10);
  testsTable->horizontalHeader()->setFixedHeight(16);
  // Rows as high as their small font needs; the rows the table cannot show scroll, and the
  // columns leave room for the scroll bar.
  testsTable->verticalHeader()->setMinimumSectionSize(10);
  testsTable->verticalHeader()->setDefaultSectionSize(14);
  testsTable->setColumnWidth(0, 53);
  testsTable->setColumnWidth(1, 35);
  testsTable->setColumnWidth(2, 5);
  testsTable->setTextElideMode(Qt::ElideNone);
  testsTable->setWordWrap(false);
  testsTable->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  testsTable->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  testsTable->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  testsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  testsTable->setSelectionMode(QAbstractItemView::NoSelection);
  testsTable->setFocusPolicy(Qt::NoFocus);
  testsTable->setAccessibleName(QStringLiteral("Tests"));
  QFont tableFont = font();
  tableFont.setPixelSize(9);
  testsTable->setFont(tableFont);
  testsTable->horizontalHeader()->setFont(tableFont);
  QStringList rowNames = {QStringLiteral("Bits"), QStringLiteral("Zeros")};
  for (const TestEntry& test : tests_) rowNames << QString::fromLatin1(test.name);
  // The hidden row header names each row for a screen reader.
  testsTable->setVerticalHeaderLabels(rowNames);
  for (int row = 0; row < testsTable->rowCount(); ++row) {
    for (int column = 0; column < testsTable->columnCount(); ++column) {
      testsTable->setItem(row, column, new QTableWidgetItem);
    }
  }

  QFrame* panel1 = addPanel(panel2, QFrame::Raised);
  panel1->setGeometry(144, 12, 253, 159);
  QFrame* innerBevel = addPanel(panel1, QFrame::Sunken);
  innerBevel->setGeometry(1, 1, 251, 157);
  Edit2 = addFigureField(panel1, QRect(16, 14, kCountFieldWidth, 19));
  addLabel(panel1, "&Count", 149, 16, 34, 15)->setBuddy(Edit2);
  CheckBox2 = new QCheckBox(QStringLiteral("&ON"), panel1);
  CheckBox2->setAccessibleDescription(QStringLiteral("Draws the bar chart of the bit tallies"));
  CheckBox2->setGeometry(190, 14, 45, 19);
  CheckBox2->setChecked(true);
  Image1 = new PictureBox(makeChartPicture(), panel1);
  Image1->setGeometry(14, 38, kChartWidth, kChartHeight);
  Image1->setAccessibleName(QStringLiteral("Bar chart of the 32 bit tallies"));
  addLabel(panel1, "0", 14, 142);
  addLabel(panel1, "31", 100, 142);
  // The wide tally fields leave no room beside them, so their captions stand under their ends.
  const Qt::Alignment underField = Qt::AlignRight | Qt::AlignTop;
  Edit4 = addFigureField(panel1, QRect(116, 38, kCountFieldWidth, 19));
  addLabel(panel1, "&Max", 212, 58, 34, 15, underField)->setBuddy(Edit4);
  Edit5 = addFigureField(panel1, QRect(116, 78, kCountFieldWidth, 19));
  addLabel(panel1, "&Aver", 212, 98, 34, 15, underField)->setBuddy(Edit5);
  Edit6 = addFigureField(panel1, QRect(116, 120, kCountFieldWidth, 19));
  addLabel(panel1, "Mi&n", 212, 140, 34, 15, underField)->setBuddy(Edit6);

  ComboBox1 = new QComboBox(panel2);
  ComboBox1->setGeometry(404, 12, 103, 21);
  for (const GeneratorEntry& generator : kGenerators) {
    ComboBox1->addItem(QString::fromLatin1(generator.listName));
  }
  ComboBox1->setCurrentIndex(kGenerator3);
  ComboBox1->setItemDelegate(new ThirteenPixelRows(ComboBox1));
  setBackground(ComboBox1, kSkyBlue);
  Button3 = new QPushButton(QStringLiteral("C&lear"), panel2);
  Button3->setGeometry(408, 40, 41, 27);

  SpeedButton1 = new QToolButton(panel2);
  SpeedButton1->setGeometry(472, 38, 35, 37);
  SpeedButton1->setIcon(startIcon());
  SpeedButton1->setAccessibleName(QStringLiteral("Start"));
  SpeedButton1->setToolTip(QStringLiteral("Start"));
  SpeedButton2 = new QToolButton(panel2);
  SpeedButton2->setGeometry(472, 39, 35, 37);
  SpeedButton2->setIcon(stopIcon());
  SpeedButton2->setAccessibleName(QStringLiteral("Stop"));
  SpeedButton2->setToolTip(QStringLiteral("Stop"));
  SpeedButton2->hide();
  for (QToolButton* button : {SpeedButton1, SpeedButton2}) button->setIconSize(QSize(24, 24));

  // "Set" and Enter in the field apply the typed text; the display tick leaves text the user
  // is typing alone until then.
  connect(Button1, &QPushButton::clicked, this, &TForm1::applyTypedInitial);
  connect(Edit3, &QLineEdit::returnPressed, this, &TForm1::applyTypedInitial);
  connect(Edit3, &QLineEdit::textEdited, this, [this] { initialTyped_ = true; });
  connect(Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
  connect(Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
  connect(SpeedButton1, &QToolButton::clicked, this, &TForm1::SpeedButton1Click);
  connect(SpeedButton2, &QToolButton::clicked, this, &TForm1::SpeedButton2Click);
  connect(CheckBox2, &QCheckBox::clicked, this, &TForm1::CheckBox2Click);
  connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TForm1::enableSourceControls);
}

void TForm1::buildSecondPage() {
  CheckBox1 = new QCheckBox(QStringLiteral("&ON"), TabSheet2);
  CheckBox1->setAccessibleDescription(QStringLiteral("Plots every counted value"));
  CheckBox1->setGeometry(70, 8, 45, 19);
  addLabel(TabSheet2, "Low", 266, 18, 43, 13);
  Image2 = new PictureBox(blankScatterPicture(), TabSheet2);
  Image2->setGeometry(6, 32, 256, 256);
  Image2->setAccessibleName(QStringLiteral("Scatter picture of the values"));
  Image4 = new PictureBox(blankScatterPicture(), TabSheet2);
  Image4->setGeometry(74, 238, 256, 256);
  Image4->hide();
  connect(CheckBox1, &QCheckBox::clicked, this, &TForm1::CheckBox1Click);
}

void TForm1::buildThirdPage() {
  auto* pageLayout = new QVBoxLayout(TabSheet3);
  pageLayout->setContentsMargins(0, 0, 0, 0);
  Memo1 = new QPlainTextEdit(TabSheet3);
  Memo1->setReadOnly(true);
  Memo1->setAccessibleName(QStringLiteral("Notes"));
  Memo1->setFont(fixedSystemFont());
  setBackground(Memo1, kSkyBlue);
  QStringList lines;
  for (const char* line : kNotesLines) lines << platform::decodeSingleByte(line);
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));
  pageLayout->addWidget(Memo1);
}

void TForm1::FormCreate() {
  setWindowTitle(QStringLiteral("Test Random"));
  tester_.initTester();
  const Figures figures = tester_.makeFigures();
  Edit1->setText(platform::decodeSingleByte(figures.currentText));
  CheckBox1->setChecked(tester_.state().plotEnabled);
  Edit3->setText(platform::decodeSingleByte(figures.initialText));
  chartEnabled_ = CheckBox2->isChecked();
}

void TForm1::Button1Click() {
  if (auto error = tester_.setInitialFromText(platform::encodeSingleByte(Edit3->text()))) {
    platform::showErrorBox(this, *error);
  }
}

void TForm1::applyTypedInitial() {
  initialTyped_ = false;
  Button1Click();
}

void TForm1::Button2Click() {
  try {
    tester_.manualStep();
  } catch (const std::bad_alloc&) {
    noteLackOfMemory();
  }
  const Figures figures = tester_.makeFigures();
  Edit1->setText(platform::decodeSingleByte(figures.currentText));
  Edit2->setText(platform::decodeSingleByte(figures.countText));
}

void TForm1::Button3Click() {
  tester_.clearCounts();
}

void TForm1::SpeedButton1Click() {
  TesterState& state = tester_.state();
  if (state.running) return;  // runs never nest
  state.running = true;
  swapStartStop(SpeedButton1, SpeedButton2);
  // Returns only when the run has ended; the stop handler has restored the buttons by then.
  // A failed Generator 1 step leaves the run flag and the stop button as they are.
  StepError error = StepError::None;
  runOnStack_ = true;
  try {
    if (ComboBox1->currentIndex() == inputIndex_) {
      runInput();
    } else {
      error = tester_.runGenerator(ComboBox1->currentIndex(), *pump_);
    }
  } catch (const std::bad_alloc&) {
    noteLackOfMemory();
  }
  runOnStack_ = false;
  if (lackOfMemoryToShow_) {
    showLackOfMemory();
  } else if (error != StepError::None) {
    platform::showErrorBox(this, stepErrorText(error));
  }
}

void TForm1::noteLackOfMemory() {
  TesterState& state = tester_.state();
  const bool stopped = state.running;
  // Display ticks that fail again while nothing more is counted have nothing new to say.
  if (!stopped && state.valueCount == lackShownAt_) return;
  roomForTheBox_.reset();
  if (stopped) SpeedButton2Click();
  runStoppedForMemory_ = runStoppedForMemory_ || stopped;
  lackOfMemoryToShow_ = true;
  if (!runOnStack_) showLackOfMemory();
}

void TForm1::showLackOfMemory() {
  if (lackOfMemoryShowing_) return;  // the box already open says it
  lackOfMemoryShowing_ = true;
  // Said once the run has ended, with the count it ended at.
  lackShownAt_ = tester_.state().valueCount;
  const auto counted = static_cast<unsigned long long>(lackShownAt_);
  if (runStoppedForMemory_) {
    std::fprintf(stderr, "randtest: out of memory; the run was stopped at %llu values\n", counted);
  } else {
    std::fprintf(stderr, "randtest: out of memory at %llu values\n", counted);
  }
  const char* reason = runStoppedForMemory_
                           ? "The run was stopped; the values counted so far are kept and shown. "
                             "It can be started again once memory is free."
                           : "The values counted so far are kept and shown.";
  // Memory may still be short: the figures and the box are shown if they can be, and the line
  // on standard error has said it in any case.
  try {
    showFigures();
  } catch (const std::bad_alloc&) {
  }
  try {
    platform::showErrorBox(this, "Out of memory", reason);
  } catch (const std::bad_alloc&) {
  }
  if (!roomForTheBox_) roomForTheBox_.reset(::operator new(kRoomForTheBox, std::nothrow));
  // What ran out while the box was open, it has said.
  lackOfMemoryToShow_ = false;
  runStoppedForMemory_ = false;
  lackOfMemoryShowing_ = false;
}

// Counts the input's words as they come, handling the window's events in between; the end of
// the input ends the run.
void TForm1::runInput() {
  TesterState& state = tester_.state();
  if (inputEnded_) {  // nothing more will come
    SpeedButton2Click();
    return;
  }
  while (state.running && !inputEnded_) {
    pump_->pump();
    if (!state.running) break;
    const WordInput::ReadResult result = input_->readInto(tester_, 1, SIZE_MAX);
    if (result.status == WordInput::Status::Failed) {
      SpeedButton2Click();
      platform::showErrorBox(this, input_->error());
      return;
    }
    inputEnded_ = result.status == WordInput::Status::Ended;
  }
  if (!inputEnded_) return;
  SpeedButton2Click();
  showFigures();
  if (input_->partialBytes() > 0) {
    platform::showErrorBox(this, describePartialWord(input_->partialBytes()));
  }
}

void TForm1::SpeedButton2Click() {
  tester_.state().running = false;
  swapStartStop(SpeedButton2, SpeedButton1);
}

// The start and stop buttons share one place; the one shown takes the focus with it, so a
// keyboard user presses Space to start and Space again to stop.
void TForm1::swapStartStop(QToolButton* shown, QToolButton* next) {
  const bool hadFocus = shown->hasFocus();
  next->show();
  if (hadFocus) next->setFocus(Qt::OtherFocusReason);
  shown->hide();
}

void TForm1::CheckBox1Click() {
  tester_.state().plotEnabled = CheckBox1->isChecked();
  if (!CheckBox1->isChecked()) return;
  Image2->setPicture(Image4->picture());
  if (Image2->picture().isNull()) {  // no memory for the picture: nothing to plot into
    CheckBox1->setChecked(false);
    tester_.state().plotEnabled = false;
    noteLackOfMemory();
  }
}

void TForm1::CheckBox2Click() {
  chartEnabled_ = CheckBox2->isChecked();
}

void TForm1::Timer1Timer() {
  try {
    showFigures();
  } catch (const std::bad_alloc&) {
    noteLackOfMemory();
  }
}

void TForm1::Timer2Timer() {
  Image2->update();
}

void TForm1::showFigures() {
  const QString decimalPoint = QLocale().decimalPoint();
  const char separator = decimalPoint.size() == 1 ? platform::encodeChar(decimalPoint[0]) : '.';
  const Figures figures = tester_.makeFigures(separator);
  setTextIfDiffers(Edit1, figures.currentText);
  setTextIfDiffers(Edit2, figures.countText);
  setTextIfDiffers(Edit4, figures.maxText);
  setTextIfDiffers(Edit5, figures.averageText);
  setTextIfDiffers(Edit6, figures.minText);
  setTextIfDiffers(Edit7, figures.repeatText);
  const bool plotEnabled = tester_.state().plotEnabled;
  if (Timer2->isActive() != plotEnabled) {
    if (plotEnabled) {
      Timer2->start();
    } else {
      Timer2->stop();
    }
  }
  // Text typed since the tick last wrote the field stays while the field has the focus, so a
  // person can finish typing it and press "Set"; once the focus leaves, the stored value shows
  // again.
  if (!(initialTyped_ && Edit3->hasFocus())) {
    setTextIfDiffers(Edit3, figures.initialText);
    initialTyped_ = false;
  }
  setTextIfDiffers(Edit8, figures.spreadText);
  ProgressBar1->setValue(figures.maxPercent);
  ProgressBar2->setValue(figures.minPercent);
  if (chartEnabled_) {
    drawBarChart(Image1->picture(), tester_.state());
    Image1->update();
    // The bars stretch from the lowest tally to the highest, so a small difference fills the
    // whole height: the scale says how small it is.
    setTextIfDiffers(chartScaleLabel, "Chart bottom " + std::to_string(tester_.state().minCount()) +
                                          ", top " + std::to_string(tester_.state().maxCount()));
  }
  showVerdict();
}

void TForm1::showVerdict() {
  const RandomnessReport report = judgeRandomness(tester_.state(), tester_.sequenceTally());
  setTextIfDiffers(pValuesLabel, describePValues(report));
  setTextIfDiffers(verdictLabel, describeVerdict(report.verdict));
  const QColor& colour = colourOf(report.verdict);
  if (verdictLabel->palette().color(QPalette::Window) != colour) {
    platform::setFixedBackground(verdictLabel, colour, {QPalette::Window});
  }
  showTestsTable(report);
}

void TForm1::showTestsTable(const RandomnessReport& report) {
  struct Row {
    std::string key;
    std::string name;
    std::string p;
    Verdict state;
  };
  std::vector<Row> rows;
  const bool judged = report.bits.has_value();
  rows.push_back(
      {"bits", "Bits", shortPValue(report.bits),
       judged ? correctedVerdict(std::min(report.bits->p, report.bits->complement), report.looks)
              : Verdict::TooFewValues});
  rows.push_back(
      {"zeros", "Zeros",
       report.zeros ? shortPValue(TailProbability{*report.zeros, 1 - *report.zeros}) : "-",
       report.zeros ? correctedVerdict(*report.zeros, report.looks) : Verdict::TooFewValues});
  for (const SequencePValue& test : report.sequence) {
    rows.push_back({test.key, test.name, shortPValue(test.tail), test.verdict});
  }
  int worstRow = 0;
  for (int row = 0; row < testsTable->rowCount() && row < static_cast<int>(rows.size()); ++row) {
    if (rows[row].state > rows[worstRow].state) worstRow = row;
    setTextIfDiffers(testsTable->item(row, 0), rows[row].name);
    testsTable->item(row, 0)->setToolTip(QString::fromLatin1(rows[row].key.c_str()));
    setTextIfDiffers(testsTable->item(row, 1), rows[row].p);
    QTableWidgetItem* state = testsTable->item(row, 2);
    if (state->background().color() != colourOf(rows[row].state)) {
      state->setBackground(colourOf(rows[row].state));
      state->setToolTip(QString::fromLatin1(describeVerdict(rows[row].state).c_str()));
      // The state is a colour on the screen and its words for a screen reader.
      state->setData(Qt::AccessibleTextRole, state->toolTip());
    }
  }
  // A test that makes the verdict weak or failed is scrolled into view once, when it becomes
  // the worst; the user may scroll away from it.
  if (worstRow != worstRowShown_ && rows[worstRow].state >= Verdict::Weak) {
    testsTable->scrollToItem(testsTable->item(worstRow, 0));
  }
  worstRowShown_ = rows[worstRow].state >= Verdict::Weak ? worstRow : -1;
}

// The window's frame, title bar included, stands in the middle of the screen. Before the window
// manager has framed the window only its client area is known and centred.
void TForm1::centreOnScreen() {
  const QScreen* shownOn = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  if (shownOn == nullptr) return;
  QRect frame = frameGeometry();
  frame.moveCenter(shownOn->availableGeometry().center());
  move(frame.topLeft());
}

bool TForm1::event(QEvent* event) {
  // The first move that shows a frame around the window comes from the window manager framing
  // it; centre the framed window once.
  if (event->type() == QEvent::Move && !centredWithFrame_ && frameGeometry().size() != size()) {
    centredWithFrame_ = true;
    centreOnScreen();
  }
  return QWidget::event(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // A run in progress ends after its current cycle; the window then closes.
  tester_.state().running = false;
  event->accept();
}

}  // namespace randtest
