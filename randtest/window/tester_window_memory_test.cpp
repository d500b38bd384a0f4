// The window when memory runs out: in the tests' counting, at a display tick, in the scatter
// picture, while counting a file, and when the window is made.

#include <gtest/gtest.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "message_box.h"
#include "picture_box.h"
#include "scarce_memory_tests.h"
#include "tester_window.h"

namespace randtest {
namespace {

const char kRunStopped[] =
    "Out of memory.\nThe run was stopped; the values counted so far are kept and shown. It can "
    "be started again once memory is free.";

struct RandtestScarceMemoryWindow : ::testing::Test {
  RandtestScarceMemoryWindow() { ScarceMemoryTest::haveEnough(); }
  ~RandtestScarceMemoryWindow() override { ScarceMemoryTest::haveEnough(); }

  TForm1 form{nullptr, kScarceMemoryTests};
  TesterState& state = form.tester().state();

  void SetUp() override {
    form.show();
    platform::takeShownMessages();
  }
  // Starts a run of the chosen source and returns once it has ended; a run still going after
  // `ms` is stopped, so that a shortage that never comes fails the test instead of hanging it.
  void runFor(int ms) {
    QTimer stopper;
    stopper.setSingleShot(true);
    QObject::connect(&stopper, &QTimer::timeout, [this] {
      if (state.running) QTest::mouseClick(form.SpeedButton2, Qt::LeftButton);
    });
    stopper.start(ms);
    QTest::mouseClick(form.SpeedButton1, Qt::LeftButton);
  }
  std::uint64_t countedByTheTests() {
    return static_cast<const ValueCountingTest&>(form.tester().sequenceTally().test(0)).count();
  }
};

// However the memory runs out during a run, the run stops with every value it produced counted
// once and shown, a box and a line on standard error say so, and the next run counts on.
TEST_F(RandtestScarceMemoryWindow, ARunThatRunsOutOfMemoryStopsWithItsValuesShown) {
  using Step = std::function<void(RandtestScarceMemoryWindow&)>;
  struct Case {
    const char* where;
    bool fromFile;
    Step shortage;  // before the run
    Step plenty;    // after it
  };
  const Step enough = [](RandtestScarceMemoryWindow&) { ScarceMemoryTest::haveEnough(); };
  const Case cases[] = {
      {"the tests' counting", false,
       [](RandtestScarceMemoryWindow&) { ScarceMemoryTest::valuesLeft = 3 << 18; }, enough},
      // Ticks that fail again with nothing more counted show no more boxes.
      {"a display tick", false,
       [](RandtestScarceMemoryWindow&) { ScarceMemoryTest::statisticFails = true; },
       [](RandtestScarceMemoryWindow& t) {
         t.form.Timer1Timer();
         t.form.Timer1Timer();
         ScarceMemoryTest::haveEnough();
       }},
      // A copy of the picture that found no memory has no pixels.
      {"the scatter picture", false,
       [](RandtestScarceMemoryWindow& t) {
         t.form.CheckBox1->click();
         t.form.Image2->setPicture(QImage());
       },
       [](RandtestScarceMemoryWindow& t) {
         t.form.CheckBox1->click();
         t.form.CheckBox1->click();
         ASSERT_FALSE(t.form.Image2->picture().isNull());
       }},
      {"counting a file", true,
       [](RandtestScarceMemoryWindow&) { ScarceMemoryTest::valuesLeft = 3 << 18; }, enough},
  };
  // More than the ring holds: the run must wait for the failed count before it can read on, so
  // it is stopped before the file ends.
  constexpr std::uint64_t kFileWords = std::uint64_t{3} << 20;
  QTemporaryFile file;
  ASSERT_TRUE(file.open());
  const std::vector<std::uint32_t> words(kFileWords, 0x5A5A5A5Au);
  file.write(reinterpret_cast<const char*>(words.data()), 4 * kFileWords);
  file.close();
  form.offerInput(file.fileName().toStdString());

  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    form.Button3Click();
    form.ComboBox1->setCurrentIndex(c.fromFile ? form.inputIndex() : kGeneratorMain);
    c.shortage(*this);
    testing::internal::CaptureStderr();
    runFor(20000);
    const std::string err = testing::internal::GetCapturedStderr();
    c.plenty(*this);

    const auto shown = platform::takeShownMessages();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, kRunStopped);
    EXPECT_FALSE(state.running);
    EXPECT_TRUE(form.SpeedButton1->isVisible());
    EXPECT_FALSE(form.SpeedButton2->isVisible());
    const std::uint64_t counted = state.valueCount;
    EXPECT_GT(counted, 0u);
    EXPECT_EQ(form.Edit2->text().toStdString(), std::to_string(counted));
    EXPECT_EQ(countedByTheTests(), counted);
    // The line first; an offscreen box follows it there.
    EXPECT_EQ(err.substr(0, err.find('\n') + 1),
              "randtest: out of memory; the run was stopped at " + std::to_string(counted) +
                  " values\n");

    // A file's run goes on to its end; a generator's until it is stopped.
    runFor(c.fromFile ? 20000 : 300);
    EXPECT_TRUE(platform::takeShownMessages().empty());
    EXPECT_FALSE(state.running);
    if (c.fromFile) {
      EXPECT_EQ(state.valueCount, kFileWords);
    } else {
      EXPECT_GT(state.valueCount, counted);
    }
    EXPECT_EQ(countedByTheTests(), state.valueCount);
  }
}

TEST_F(RandtestScarceMemoryWindow, APictureThatCannotBeMadeStaysOffAndSaysSo) {
  form.Image4->setPicture(QImage());  // the blank picture found no memory
  testing::internal::CaptureStderr();
  form.CheckBox1->click();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.substr(0, err.find('\n') + 1), "randtest: out of memory at 0 values\n");
  EXPECT_FALSE(form.CheckBox1->isChecked());
  EXPECT_FALSE(state.plotEnabled);
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Out of memory.\nThe values counted so far are kept and shown.");
}

// The program says so and ends (see main); nothing of the half-made window is left.
TEST(RandtestScarceMemoryStart, AWindowWhoseTestsCannotBeMadeThrows) {
  ScarceMemoryTest::makingFails = true;
  EXPECT_THROW(TForm1(nullptr, kScarceMemoryTests), std::bad_alloc);
  ScarceMemoryTest::haveEnough();
}

}  // namespace
}  // namespace randtest
