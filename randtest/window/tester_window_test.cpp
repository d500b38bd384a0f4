#include "tester_window.h"
#include "fake_tester_host.h"

#include <gtest/gtest.h>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <vector>

#include "bar_chart.h"
#include "counted_run.h"
#include "message_box.h"
#include "picture_box.h"
#include "windowless_tester.h"

namespace randtest {
namespace {

const QRgb kBlue = qRgb(0, 0, 255);
const QRgb kYellow = qRgb(255, 255, 0);
const QRgb kRed = qRgb(255, 0, 0);

struct RandtestWindow : ::testing::Test {
  TForm1 form;
  TesterState& state = form.tester().state();

  void SetUp() override {
    form.show();
    platform::takeShownMessages();
  }

  // Counts values as the generators would.
  void count(std::initializer_list<std::uint32_t> values) {
    for (std::uint32_t value : values) {
      state.currentValue = value;
      form.tester().accountValue();
    }
  }
  // Tallies as the last count left them; `valueCount` becomes 1.
  void setTallies(const std::array<std::uint32_t, 32>& tallies) {
    for (unsigned bit = 0; bit < 32; ++bit) state.setBitCount(bit, tallies[bit]);
    state.valueCount = 0;
    count({0u});
  }
  // Starts a run of `index` from the start button; `duringRun` runs inside the run's pump
  // after `ms` milliseconds.
  void runWith(int index, int ms, std::function<void()> duringRun) {
    form.ComboBox1->setCurrentIndex(index);
    QTimer::singleShot(ms, &form, std::move(duringRun));
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
  }
  void clickStop() { QTest::mouseClick(form.SpeedButton2, Qt::LeftButton); }

  const QImage& chart() { return form.Image1->picture(); }
  // The rows of column x painted yellow, as the range [first, 100], or none (first 101).
  int firstYellowRow(int x) {
    int first = 101;
    for (int y = 100; y >= 1 && chart().pixel(x, y) == kYellow; --y) first = y;
    for (int y = 1; y < first; ++y) {
      if (chart().pixel(x, y) != kBlue) return -y;  // something else above the bar
    }
    return first;
  }
  void expectRedFrame() {
    for (int x = 0; x < kChartWidth; ++x) {
      EXPECT_EQ(chart().pixel(x, 0), kRed) << x;
      EXPECT_EQ(chart().pixel(x, kChartHeight - 1), kRed) << x;
    }
    for (int y = 0; y < kChartHeight; ++y) {
      EXPECT_EQ(chart().pixel(0, y), kRed) << y;
      EXPECT_EQ(chart().pixel(kChartWidth - 1, y), kRed) << y;
    }
  }
};

TEST_F(RandtestWindow, CreationShowsTheDrawnWordsAndTheStoredTexts) {
  EXPECT_EQ(form.windowTitle(), "Test Random");
  EXPECT_EQ(form.size(), QSize(534, 326));
  EXPECT_EQ(form.minimumSize(), form.maximumSize());
  EXPECT_EQ(form.Edit1->text(), QString::asprintf("%08X", state.currentValue));
  EXPECT_EQ(form.Edit3->text(), QString::asprintf("%08X", state.initialValue));
  for (QLineEdit* edit : {form.Edit2, form.Edit4, form.Edit5, form.Edit6, form.Edit7}) {
    EXPECT_EQ(edit->text(), "12345678");
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->palette().color(QPalette::Base), QColor(192, 220, 192));
  }
  EXPECT_EQ(form.Edit8->text(), "");
  EXPECT_EQ(form.ComboBox1->currentIndex(), 3);
  EXPECT_EQ(form.ComboBox1->currentText(), "Generator 3");
  EXPECT_EQ(form.ComboBox1->count(), 5);
  EXPECT_EQ(form.ComboBox1->view()->sizeHintForRow(0), 13);
  EXPECT_FALSE(form.CheckBox1->isChecked());
  EXPECT_TRUE(form.CheckBox2->isChecked());
  EXPECT_TRUE(form.SpeedButton1->isVisible());
  EXPECT_FALSE(form.SpeedButton2->isVisible());
  EXPECT_EQ(form.PageControl1->currentIndex(), 0);
  EXPECT_EQ(form.PageControl1->tabText(2), "TabSheet3");
  EXPECT_TRUE(form.Timer1->isActive());
  EXPECT_TRUE(form.Timer2->isActive());
  EXPECT_EQ(state.valueCount, 0u);
}

TEST_F(RandtestWindow, NotesPageShowsTheEightBulgarianLines) {
  const QStringList lines = form.Memo1->toPlainText().split(QLatin1Char('\n'));
  ASSERT_EQ(lines.size(), 8);
  EXPECT_EQ(lines[0], QString::fromUtf8("равномерност на битовете - честота"));
  EXPECT_EQ(lines[4],
            QString::fromUtf8("неочакваност-полученото число трябва да е с наи-малка до-сега "));
  EXPECT_EQ(lines[7], QString::fromUtf8("коефициент на запълване на всички числа,"));
  EXPECT_TRUE(form.Memo1->isReadOnly());
}

TEST_F(RandtestWindow, FirstTickWithNothingCountedDrawsTheEmptyChart) {
  form.Timer1Timer();
  for (int x = 1; x <= 96; ++x) {
    EXPECT_EQ(firstYellowRow(x), 100) << x;
    EXPECT_EQ(chart().pixel(x, 101), kRed) << x;  // the average line on the frame's bottom row
  }
  expectRedFrame();
  EXPECT_EQ(form.Edit2->text(), "0");
  EXPECT_EQ(form.Edit4->text(), "0");
  EXPECT_EQ(form.Edit8->text(), "0");
  EXPECT_EQ(form.ProgressBar1->value(), 0);
}

TEST_F(RandtestWindow, BarsAndAverageLineFollowTheTallies) {
  struct Case {
    const char* what;
    std::uint32_t highest;                  // every tally not listed below
    std::vector<std::uint32_t> lowTallies;  // bits 0, 1, ...
    std::uint64_t average;
    std::vector<int> firstRows;  // the top yellow row of bits 0, 1, ... (101: none)
    int averageRow;
  };
  const Case cases[] = {
      // Lowest 0 and highest 100: one row per unit of tally. h 0 paints the bottom row only,
      // h 1 nothing, h 50 rows 52 to 100.
      {"whole heights", 100, {0, 1, 50}, 92, {100, 101, 52}, 101 - 92},
      // Lowest 0 and highest 200: heights of 0.5, 1.5, 2.5 and 3.5 round to 0, 2, 2 and 4,
      // and the average of 169 to 84 (84.5).
      {"half heights", 200, {0, 1, 3, 5, 7}, 169, {100, 100, 100, 100, 98}, 101 - 84},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::array<std::uint32_t, 32> tallies;
    tallies.fill(c.highest);
    std::copy(c.lowTallies.begin(), c.lowTallies.end(), tallies.begin());
    setTallies(tallies);
    ASSERT_EQ(state.averageCount(), c.average);
    form.Timer1Timer();

    for (int bit = 0; bit < 32; ++bit) {
      const int expectedFirst = bit < static_cast<int>(c.firstRows.size()) ? c.firstRows[bit] : 2;
      for (int x = 3 * bit + 1; x <= 3 * bit + 3; ++x) {
        EXPECT_EQ(chart().pixel(x, c.averageRow), kRed) << x;
        QImage withoutLine = chart().copy();
        const QRgb under = expectedFirst <= c.averageRow ? kYellow : kBlue;
        withoutLine.setPixel(x, c.averageRow, under);
        int first = 101;
        for (int y = 100; y >= 1 && withoutLine.pixel(x, y) == kYellow; --y) first = y;
        EXPECT_EQ(first, expectedFirst) << "bit " << bit;
        if (first > 1) {
          EXPECT_EQ(withoutLine.pixel(x, first - 1), kBlue) << "bit " << bit;
        }
      }
    }
    expectRedFrame();
    EXPECT_EQ(form.ProgressBar1->value(), 100);
    EXPECT_EQ(form.ProgressBar2->value(), 0);
  }
}

TEST_F(RandtestWindow, RunPastTwoTo32ValuesKeepsFiguresAndChartConsistent) {
  // Counts and tallies just below where 32-bit counters wrapped; a real run goes past it.
  constexpr std::uint64_t kStart = 0xFFFFF000u;
  for (unsigned bit = 0; bit < 32; ++bit) state.setBitCount(bit, kStart / 2 - 16 + bit);
  count({0u});
  state.valueCount = kStart;
  std::uint64_t previousCount = 0;
  int ticks = 0;
  runWith(kGeneratorMain, 0, [&] {
    // Display ticks during the run, each checked as a person would read the page.
    auto* check = new QTimer(&form);
    QObject::connect(check, &QTimer::timeout, &form, [&, check] {
      form.Timer1Timer();
      const std::uint64_t shownCount = form.Edit2->text().toULongLong();
      EXPECT_GT(shownCount, previousCount);
      previousCount = shownCount;
      const std::uint64_t shownMax = form.Edit4->text().toULongLong();
      const std::uint64_t shownAverage = form.Edit5->text().toULongLong();
      const std::uint64_t shownMin = form.Edit6->text().toULongLong();
      EXPECT_LE(shownMin, shownAverage);
      EXPECT_LE(shownAverage, shownMax);
      EXPECT_GT(shownMin, kStart / 2 - 17);
      // The average line stands inside the field, between the bars' ends.
      int averageRow = 0;
      for (int y = 1; y <= 101 && averageRow == 0; ++y) {
        if (chart().pixel(48, y) == kRed) averageRow = y;
      }
      EXPECT_GT(averageRow, 1);
      EXPECT_LT(averageRow, 100);
      if (++ticks == 4) {
        check->stop();
        clickStop();
      }
    });
    check->start(100);
  });
  EXPECT_EQ(ticks, 4);
  EXPECT_GT(state.valueCount, 0x100000000u);
}

TEST_F(RandtestWindow, CountFieldsShowTwentyDigitsWhole) {
  state.repeatCount = 18446744073709551615u;
  state.valueCount = 18446744073709551615u;
  for (unsigned bit = 0; bit < 32; ++bit) state.setBitCount(bit, 18446744073709551615u);
  state.markCounted();
  form.Timer1Timer();
  for (QLineEdit* edit : {form.Edit2, form.Edit4, form.Edit5, form.Edit6, form.Edit7}) {
    EXPECT_EQ(edit->text(), "18446744073709551615");
    // A field wide enough for its text shows it without scrolling: the cursor at the end stands
    // where it stands in a field far wider than the text.
    QLineEdit wide(edit->text());
    wide.setFont(edit->font());
    wide.setReadOnly(true);
    wide.resize(1000, edit->height());
    edit->end(false);
    EXPECT_EQ(edit->inputMethodQuery(Qt::ImCursorRectangle).toRect().x(),
              wide.inputMethodQuery(Qt::ImCursorRectangle).toRect().x())
        << edit->width();
  }
}

TEST_F(RandtestWindow, TalliesBelowTheKeptMinimumRunToTheTopOfTheField) {
  count({0xFFFFFFFEu, 0xFFFFFFFFu});  // lowest tally 1
  form.Button3Click();                // the tallies are 0, the lowest stays 1 until the next count
  form.Timer1Timer();
  for (int x = 1; x <= 96; ++x) EXPECT_EQ(firstYellowRow(x), 1) << x;
  expectRedFrame();
}

TEST_F(RandtestWindow, UncheckedChartKeepsItsLastPictureWhileFiguresChange) {
  form.Timer1Timer();
  const QImage drawn = chart().copy();
  QTest::mouseClick(form.CheckBox2, Qt::LeftButton);
  ASSERT_FALSE(form.chartEnabled());
  count({0x0000FFFFu, 0x000000FFu});
  form.Timer1Timer();
  EXPECT_EQ(chart(), drawn);
  EXPECT_EQ(form.Edit2->text(), "2");
  EXPECT_EQ(form.ProgressBar1->value(), 100);
}

TEST_F(RandtestWindow, ScatterPointsAndTheirSwitch) {
  form.PageControl1->setCurrentIndex(1);
  count({0x12345678u});  // plotting is off: nothing drawn
  EXPECT_EQ(form.Image2->picture().pixel(0x34, 0x12), qRgb(255, 255, 255));

  QTest::mouseClick(form.CheckBox1, Qt::LeftButton);
  ASSERT_TRUE(state.plotEnabled);
  count({0x12345678u});
  EXPECT_EQ(form.Image2->picture().pixel(0x34, 0x12), qRgb(0xC0, 0x98, 0x54));
  count({0x1234FFFFu});  // the same place, a later colour
  EXPECT_EQ(form.Image2->picture().pixel(0x34, 0x12), qRgb(248, 248, 252));

  QTest::mouseClick(form.CheckBox1, Qt::LeftButton);  // off: the points stay
  EXPECT_FALSE(state.plotEnabled);
  EXPECT_EQ(form.Image2->picture().pixel(0x34, 0x12), qRgb(248, 248, 252));
  form.Timer1Timer();
  EXPECT_FALSE(form.Timer2->isActive());

  QTest::mouseClick(form.CheckBox1, Qt::LeftButton);  // on again: wiped to white
  EXPECT_EQ(form.Image2->picture().pixel(0x34, 0x12), qRgb(255, 255, 255));
  form.Timer1Timer();
  EXPECT_TRUE(form.Timer2->isActive());
}

// A run hands the window its values in blocks; the picture is what plotting each value's point
// in turn makes of it, later points over earlier ones.
TEST_F(RandtestWindow, ARunPlotsEveryValueAsItsOwnPoint) {
  class StopAfter : public RunPump {
   public:
    explicit StopAfter(TesterState& stopped) : stopped_(stopped) {}
    void pump() override { stopped_.running = ++pumps_ < 3; }
    unsigned cyclesPerPump() const override { return 70000; }  // far more than fit in the picture

   private:
    TesterState& stopped_;
    int pumps_ = 0;
  };
  FakeTesterHost host;
  Tester alone(host, SideInputChoices{});
  for (Tester* tester : {&alone, &form.tester()}) {
    tester->initTesterWithSeed(7);
    tester->state().plotEnabled = true;
    tester->state().running = true;
    StopAfter pump(tester->state());
    tester->runGenerator(kGeneratorMain, pump);
  }
  QImage expected(256, 256, QImage::Format_RGB32);
  expected.fill(Qt::white);
  for (const ScatterPoint& point : host.plotted) {
    expected.setPixel(point.x, point.y, qRgb(point.red, point.green, point.blue));
  }
  EXPECT_EQ(form.tester().state().currentValue, alone.state().currentValue);
  EXPECT_TRUE(form.Image2->picture() == expected);
}

TEST_F(RandtestWindow, SetAppliesTheInitialValueOrShowsTheErrorBox) {
  const std::uint32_t current = state.currentValue;
  form.Edit3->clear();
  QTest::keyClicks(form.Edit3, "1a2b");
  EXPECT_EQ(form.Edit3->text(), "1A2B");
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  EXPECT_EQ(state.initialValue, 0x1A2Bu);
  EXPECT_EQ(state.currentValue, current);
  EXPECT_EQ(state.valueCount, 0u);
  EXPECT_TRUE(platform::takeShownMessages().empty());
  form.Timer1Timer();
  EXPECT_EQ(form.Edit3->text(), "00001A2B");

  form.Edit3->clear();
  QTest::keyClicks(form.Edit3, "g");
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, platform::MessageKind::Error);
  EXPECT_EQ(shown[0].text, "'$G' is not a valid integer value.");
  EXPECT_EQ(state.initialValue, 0x1A2Bu);

  // Text left unapplied is replaced by the stored value at the next tick.
  form.Timer1Timer();
  EXPECT_EQ(form.Edit3->text(), "00001A2B");
}

TEST_F(RandtestWindow, TypedInitialValueStaysUntilAppliedOrLeft) {
  form.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  form.Edit3->setFocus();
  ASSERT_TRUE(form.Edit3->hasFocus());

  // Typed text outlives display ticks while the field has the focus; Enter applies it.
  form.Edit3->selectAll();
  QTest::keyClicks(form.Edit3, "dead");
  form.Timer1Timer();
  QTest::keyClicks(form.Edit3, "beef");
  form.Timer1Timer();
  EXPECT_EQ(form.Edit3->text(), "DEADBEEF");
  QTest::keyClick(form.Edit3, Qt::Key_Return);
  EXPECT_EQ(state.initialValue, 0xDEADBEEFu);

  // Once applied, the tick shows the stored value again, even with the focus in the field.
  form.Edit3->setText("12");
  form.Timer1Timer();
  EXPECT_EQ(form.Edit3->text(), "DEADBEEF");

  // Text typed and left unapplied goes when the focus goes.
  form.Edit3->selectAll();
  QTest::keyClicks(form.Edit3, "12");
  form.Timer1Timer();
  EXPECT_EQ(form.Edit3->text(), "12");
  form.Button2->setFocus();
  form.Timer1Timer();
  EXPECT_EQ(form.Edit3->text(), "DEADBEEF");
  EXPECT_EQ(state.initialValue, 0xDEADBEEFu);
}

// Nothing typed is stored as '?': a key without a byte does nothing, and a letter whose capital
// has no byte stays as typed, so the error names what the field shows.
TEST_F(RandtestWindow, InitialValueTakesOnlyCharactersWithAByte) {
  form.Edit3->clear();
  form.Edit3->setFocus();
  for (QChar ch : QString::fromUtf8("\u00FC\u00B5")) {
    QTest::sendKeyEvent(QTest::Click, form.Edit3, Qt::Key_unknown, QString(ch), Qt::NoModifier);
  }
  EXPECT_EQ(form.Edit3->text(), QString::fromUtf8("\u00B5"));
  QTest::mouseClick(form.Button1, Qt::LeftButton);
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "'$\xB5' is not a valid integer value.");
}

TEST_F(RandtestWindow, ManualStepShowsValueAndCountAtOnce) {
  const std::uint32_t before = state.currentValue;
  QTest::mouseClick(form.Button2, Qt::LeftButton);
  EXPECT_NE(state.currentValue, before);
  EXPECT_EQ(form.Edit1->text(), QString::asprintf("%08X", state.currentValue));
  EXPECT_EQ(form.Edit2->text(), "1");
  EXPECT_EQ(form.Edit4->text(), "12345678");  // the rest waits for the display tick
}

TEST_F(RandtestWindow, RunKeepsTheWindowLiveUntilStopped) {
  for (int index = kGeneratorMain; index <= kGenerator4; ++index) {
    SCOPED_TRACE(index);
    bool stopVisibleDuringRun = false;
    std::uint64_t countSeenByManualStep = 0;
    runWith(index, 600, [&] {
      stopVisibleDuringRun = form.SpeedButton2->isVisible() && !form.SpeedButton1->isVisible();
      QTest::mouseClick(form.Button2, Qt::LeftButton);  // ">>" inside the run
      countSeenByManualStep = state.valueCount;
      clickStop();
    });
    EXPECT_TRUE(stopVisibleDuringRun);
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(form.SpeedButton1->isVisible());
    EXPECT_FALSE(form.SpeedButton2->isVisible());
    EXPECT_GT(countSeenByManualStep, 1000u);
    EXPECT_EQ(state.valueCount, countSeenByManualStep + 1);  // one more value after the stop
    // The display tick ran during the run.
    EXPECT_NE(form.Edit2->text(), "12345678");
    form.Button3Click();
  }
}

TEST_F(RandtestWindow, ClosingTheWindowEndsTheRun) {
  runWith(kGenerator3, 100, [&] { form.close(); });
  EXPECT_FALSE(state.running);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(RandtestWindow, FailedGenerator1StepShowsTheErrorAndKeepsTheStopButton) {
  runWith(kGenerator1, 50, [&] { state.currentValue = 0; });
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Division by zero.");
  EXPECT_TRUE(state.running);
  EXPECT_TRUE(form.SpeedButton2->isVisible());
  const std::uint64_t counted = state.valueCount;
  clickStop();
  EXPECT_FALSE(state.running);
  EXPECT_TRUE(form.SpeedButton1->isVisible());
  EXPECT_EQ(state.valueCount, counted);
}

TEST_F(RandtestWindow, DisplayTickShowsTheVerdictLineAndTheChartScale) {
  form.Timer1Timer();
  EXPECT_EQ(form.pValuesLabel->text(),
            "Bits p after 1000 values    Zeros p after 42949672960 values");
  EXPECT_EQ(form.verdictLabel->text(), "not enough values yet");
  EXPECT_EQ(form.chartScaleLabel->text(), "Chart bottom 0, top 0");

  // The figures of `randtest --run 3 --seed C0FFEE --count 3000000`, and the same state shown
  // by the window.
  WindowlessTester windowless(0xC0FFEE);
  volatile std::sig_atomic_t stop = 0;
  ASSERT_EQ(runCounted(windowless.tester(), kGenerator3, 3000000, stop).error, StepError::None);
  const TesterState& run = windowless.tester().state();
  const RandomnessReport report = judgeRandomness(run);
  std::map<std::string, std::string> printed;
  std::istringstream lines(formatRunReport(run, report, report.verdict));
  for (std::string line; std::getline(lines, line);) {
    const auto colon = line.find(": ");
    printed[line.substr(0, colon)] = line.substr(colon + 2);
  }
  state = run;
  form.Timer1Timer();
  EXPECT_EQ(form.Edit2->text().toStdString(), printed["count"]);
  EXPECT_EQ(form.Edit4->text().toStdString(), printed["max"]);
  EXPECT_EQ(form.Edit5->text().toStdString(), printed["average"]);
  EXPECT_EQ(form.Edit6->text().toStdString(), printed["min"]);
  EXPECT_EQ(form.Edit7->text().toStdString(), printed["zeros"]);
  EXPECT_EQ(form.verdictLabel->text().toStdString(), printed["verdict"]);
  EXPECT_EQ(form.pValuesLabel->text(),
            QString::asprintf("Bits p = %.4g    Zeros p after 42949672960 values",
                              std::stod(printed["p-bits"])));
  EXPECT_EQ(form.chartScaleLabel->text().toStdString(),
            "Chart bottom " + printed["min"] + ", top " + printed["max"]);
  const QColor passedColour = form.verdictLabel->palette().color(QPalette::Window);

  // Every tally exactly half: far too even to be chance, and shown in another colour.
  for (unsigned bit = 0; bit < 32; ++bit) state.setBitCount(bit, state.valueCount / 2);
  state.markCounted();
  form.CheckBox2->click();  // the chart, and with it its scale, stays as it was
  form.Timer1Timer();
  EXPECT_EQ(form.verdictLabel->text(), "failed");
  EXPECT_NE(form.verdictLabel->palette().color(QPalette::Window), passedColour);
  EXPECT_EQ(form.chartScaleLabel->text().toStdString(),
            "Chart bottom " + printed["min"] + ", top " + printed["max"]);
}

TEST_F(RandtestWindow, AFileOfWordsIsOfferedAsOneMoreSourceAndRunToItsEnd) {
  // 300,000 words that a run of Generator Main counts, and two bytes of a word left unfinished.
  WindowlessTester windowless(0x1234);
  std::vector<std::uint32_t> values(300000);
  std::size_t stored = 0;
  windowless.tester().startRun(kGeneratorMain);
  ASSERT_EQ(windowless.tester().runCyclesInto(kGeneratorMain, values, stored), StepError::None);
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  file.write(reinterpret_cast<const char*>(values.data()), 4 * 300000);
  file.write("\x01\x02", 2);
  file.close();

  form.offerInput(file.fileName().toStdString());
  ASSERT_EQ(form.ComboBox1->count(), 6);
  EXPECT_EQ(form.inputIndex(), 5);
  EXPECT_EQ(form.ComboBox1->currentIndex(), 5);
  EXPECT_EQ(form.ComboBox1->currentText(), QFileInfo(file.fileName()).fileName());
  // Neither an initial value nor a step by hand applies to the input.
  for (QWidget* control : {static_cast<QWidget*>(form.Button1),
                           static_cast<QWidget*>(form.Button2), static_cast<QWidget*>(form.Edit3)}) {
    EXPECT_FALSE(control->isEnabled());
  }
  form.ComboBox1->setCurrentIndex(kGenerator3);
  EXPECT_TRUE(form.Button2->isEnabled());
  EXPECT_TRUE(form.Edit3->isEnabled());

  // The run ends by itself at the end of the file, and says what it left uncounted.
  form.ComboBox1->setCurrentIndex(5);
  QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
  EXPECT_FALSE(state.running);
  EXPECT_TRUE(form.SpeedButton1->isVisible());
  EXPECT_EQ(state.valueCount, 300000u);
  EXPECT_EQ(state.currentValue, values.back());
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text,
            "the input ended in the middle of a word: its last 2 bytes were not counted.");
  // Generator Main's low bits alternate: the transitions fail it, and the table says so.
  EXPECT_EQ(form.verdictLabel->text(), "failed");
  const QStringList names = {"Bits",     "Zeros",   "Transit.", "Trip. hi",
                             "Trip. lo", "Ones lo", "Orders"};
  for (int row = 0; row < names.size(); ++row) {
    EXPECT_EQ(form.testsTable->item(row, 0)->text(), names[row]);
  }
  EXPECT_EQ(form.testsTable->item(1, 1)->text(), "-");  // the zeros wait for far more values
  EXPECT_EQ(form.testsTable->item(2, 1)->text(), "0");
  EXPECT_EQ(form.testsTable->item(2, 2)->toolTip(), "failed");

  // A start after the end counts nothing more; a file that cannot be opened is not offered.
  QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
  EXPECT_EQ(state.valueCount, 300000u);
  EXPECT_TRUE(form.SpeedButton1->isVisible());
  EXPECT_TRUE(platform::takeShownMessages().empty());
  form.offerInput("/nonexistent/words.bin");
  EXPECT_EQ(form.ComboBox1->count(), 6);
  ASSERT_EQ(platform::takeShownMessages().size(), 1u);
}

TEST_F(RandtestWindow, Screenshot) {
  runWith(kGenerator3, 1100, [&] { clickStop(); });
  form.Timer1Timer();
  const QImage shot = form.grab().toImage();
  EXPECT_EQ(shot.size(), QSize(534, 326));
  if (const char* dir = std::getenv("KIT_SCREENSHOT_DIR")) {
    EXPECT_TRUE(shot.save(QDir(QString::fromLocal8Bit(dir)).filePath("randtest.png")));
  }
}

}  // namespace
}  // namespace randtest
