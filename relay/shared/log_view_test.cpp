#include "relay/shared/log_view.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QDateTime>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "platform/desktop/message_box.h"
#include "platform/desktop/reader_events.h"
#include "platform/text/nonblocking_output.h"
#include "platform/desktop/save_dialog.h"
#include "platform/text/single_byte_codec.h"
#include "relay/shared/fake_echo_output.h"

namespace relay {
namespace {

// The line the view shows for one log entry: CR and LF inside it become marks.
QString shownFor(std::string_view entry) {
  QString text = platform::decodeSingleByte(entry);
  text.replace(QLatin1Char('\r'), QChar(0x240D));
  text.replace(QLatin1Char('\n'), QChar(0x240A));
  return text;
}

// Everything the view shows, one line per line.
QString shownText(const LogView& view) {
  QStringList lines;
  for (int i = 0; i < view.line_count(); ++i) lines << view.line_text(i);
  return lines.join(QLatin1Char('\n'));
}

std::string readFile(const QString& path) {
  std::ifstream in(path.toStdString(), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LogViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    view.set_echo(nullptr);
    platform::takeShownMessages();
  }
  void TearDown() override { platform::setSaveFileNameProvider({}); }

  void addServerLine(std::string text) { view.append_log_line(text); }

  EchoReader reader;  // outlives the view that may echo into it
  LogView view;
};

TEST_F(LogViewTest, ServerLinesAreNormalisedClientTextIsKept) {
  std::string chunk = "  Halice \t ";
  view.append_log_line(chunk);
  EXPECT_EQ(chunk, "Halice\r\n");  // the caller's buffer holds the line afterwards
  addServerLine("   ");
  view.append_log_text(" W ");
  view.append_log_text("");
  EXPECT_EQ(view.log().text(), "Halice\r\n*****\r\n W \r\n\r\n");
}

TEST_F(LogViewTest, ViewCatchesUpOncePerLoopPassAndScrollsToTheNewest) {
  view.resize(300, 200);
  view.show();
  for (int i = 0; i < 200; ++i) addServerLine("line " + std::to_string(i));
  EXPECT_EQ(view.line_count(), 0);  // nothing drawn line by line
  QCoreApplication::processEvents();
  ASSERT_EQ(view.line_count(), 200);
  EXPECT_EQ(view.line_text(0), "line 0");
  EXPECT_EQ(view.line_text(199), "line 199");
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
  EXPECT_GT(view.verticalScrollBar()->maximum(), 0);
}

TEST_F(LogViewTest, WholeLinesAreSelectedWithTheMouseAndCopied) {
  view.resize(300, 200);
  view.show();
  for (const char* line : {"first", "second", "third", "fourth"}) view.append_log_text(line);
  view.refresh();
  const int row = view.fontMetrics().lineSpacing();
  const auto mouse = [&](QEvent::Type type, int y, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(10, y), view.viewport()->mapToGlobal(QPointF(10, y)),
                      Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(view.viewport(), &event);
  };
  mouse(QEvent::MouseButtonPress, row + row / 2, Qt::LeftButton);  // on "second"
  mouse(QEvent::MouseMove, 2 * row + row / 2, Qt::LeftButton);     // to "third"
  mouse(QEvent::MouseButtonRelease, 2 * row + row / 2, Qt::NoButton);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "second\nthird");

  QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "first\nsecond\nthird\nfourth");
}

// A burst of many screenfuls: the echo goes out at its own pace while the view catches up less
// often, and the view still ends up showing every line without being asked.
TEST_F(LogViewTest, AStreamingBurstReachesTheEchoAndThenTheViewOnItsOwn) {
  view.set_echo(std::make_unique<FakeEchoOutput>(reader));
  view.resize(300, 200);
  view.refresh();  // just brought up to date: the burst comes within the streaming interval
  constexpr int LINES = 2000;
  for (int i = 0; i < LINES; ++i) addServerLine("line " + std::to_string(i));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !reader.received.empty(); }, 5000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.line_count() == LINES; }, 5000));
  EXPECT_EQ(view.line_text(LINES - 1), "line 1999");
  EXPECT_EQ(view.verticalScrollBar()->value(), view.verticalScrollBar()->maximum());
  EXPECT_TRUE(reader.received.ends_with("line 1999\n"));
}

TEST_F(LogViewTest, BytesAreShownThroughTheSingleByteCodec) {
  view.append_log_text("\xC0\xE1\xE2 \x80");
  view.refresh();
  EXPECT_EQ(shownText(view), QString::fromUtf8("\u0410\u0431\u0432 \u0402"));
}

// A peer's CR or LF cannot start a line of its own, neither in the view nor on standard output;
// the log keeps the bytes as they came.
TEST_F(LogViewTest, ControlBytesInsideALineNeverStartAnotherLine) {
  view.set_echo(std::make_unique<FakeEchoOutput>(reader));
  std::string chunk = "Ubob hi\r\nAccepted client connection";
  view.append_log_line(chunk);
  view.append_log_text("a\rb\nc \x1B[2J \xC0\xE1");
  addServerLine("  Wx");
  view.refresh();

  ASSERT_EQ(view.line_count(), 3);
  EXPECT_EQ(view.line_text(0), QString::fromUtf8("Ubob hi\u240D\u240AAccepted client connection"));
  EXPECT_EQ(view.line_text(1), QString::fromUtf8("a\u240Db\u240Ac \x1B[2J \u0410\u0431"));
  EXPECT_EQ(view.line_text(2), "Wx");
  EXPECT_EQ(reader.received,
            "Ubob hi\\x0D\\x0AAccepted client connection\n"
            "a\\x0Db\\x0Ac \\x1B[2J \u0410\u0431\n"
            "Wx\n");
  EXPECT_EQ(view.log().text(),
            "Ubob hi\r\nAccepted client connection\r\na\rb\nc \x1B[2J \xC0\xE1\r\nWx\r\n");
}

// Standard output read by nobody: adding lines never waits for it (this test would hang), the
// lines it cannot take are dropped, and once it reads again it learns how many.
TEST_F(LogViewTest, AStalledStandardOutputCostsLinesNotTime) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
  view.set_echo(std::make_unique<platform::NonBlockingOutput>(ends[1]));
  const int total = 100000;
  for (int i = 0; i < total; ++i) addServerLine("Msg from alice: line " + std::to_string(i));
  QCoreApplication::processEvents();

  const auto readAll = [&] {
    std::string read;
    char buffer[65536];
    ssize_t count;
    while ((count = ::read(ends[0], buffer, sizeof buffer)) > 0) {
      read.append(buffer, static_cast<std::size_t>(count));
    }
    return read;
  };
  std::string read;
  for (int turn = 0; turn < 10000 && !read.ends_with("not written\n"); ++turn) {
    read += readAll();
    QCoreApplication::processEvents();
  }
  const std::size_t note = read.find("Standard output fell behind: ");
  ASSERT_NE(note, std::string::npos);
  // Whole lines in order up to the note, and the note counts the rest.
  int lines = 0;
  for (std::size_t at = 0; at < note; ++lines) {
    const std::string expected = "Msg from alice: line " + std::to_string(lines) + "\n";
    ASSERT_EQ(read.compare(at, expected.size(), expected), 0) << "line " << lines;
    at += expected.size();
  }
  EXPECT_GT(lines, 0);
  EXPECT_EQ(read.substr(note), fell_behind_line(static_cast<std::uint64_t>(total - lines)));

  addServerLine("Accepted client connection");
  view.refresh();
  EXPECT_EQ(readAll(), "Accepted client connection\n");
  view.set_echo(nullptr);
  ::close(ends[0]);
  ::close(ends[1]);
}

// New lines move the view only while it shows the end: scrolled back, the reader keeps the
// lines in sight, also while old lines are forgotten above them; back at the end, it follows.
TEST(LogViewScrollback, ReaderScrolledBackKeepsTheirPlace) {
  LogView view(nullptr, 2000);
  view.set_echo(nullptr);
  view.resize(300, 200);
  view.show();
  int next = 0;
  const auto add = [&](int count) {
    for (int i = 0; i < count; ++i) view.append_log_text("line " + std::to_string(next++));
    view.refresh();
  };
  QScrollBar* vertical = view.verticalScrollBar();
  const auto first_in_sight = [&] { return view.line_text(vertical->value()); };
  add(100);
  ASSERT_EQ(vertical->value(), vertical->maximum());
  vertical->setValue(20);
  const QString kept = first_in_sight();
  add(10);
  EXPECT_EQ(first_in_sight(), kept);
  // The buffer holds about 200 of these lines: later ones push the first ones out.
  add(300);
  ASSERT_GT(view.log().dropped_count(), 0u);
  EXPECT_EQ(vertical->value(), 0);  // what was in sight is gone; the oldest line held is shown
  vertical->setValue(vertical->maximum());
  add(5);
  EXPECT_EQ(vertical->value(), vertical->maximum());
  EXPECT_EQ(view.line_text(view.line_count() - 1), QStringLiteral("line %1").arg(next - 1));
  // Scrolled back among lines that stay held, the place survives lines forgotten above.
  vertical->setValue(vertical->maximum() - 30);
  const QString middle = first_in_sight();
  add(20);
  EXPECT_EQ(first_in_sight(), middle);
}

TEST(LogViewScrollback, ViewDropsTheLinesTheLogNoLongerHolds) {
  LogView small(nullptr, 64);
  small.set_echo(nullptr);
  const char* entries[] = {"first", "second\r\nhalf", "", "x", "a\nb", "c\rd", "last one"};
  std::vector<std::string> added;
  for (int round = 0; round < 5; ++round) {
    for (const char* entry : entries) {
      small.append_log_text(entry);
      added.emplace_back(entry);
    }
    small.refresh();
    // The view shows the newest entries, one line each, as many as the log still holds.
    const std::uint64_t held = small.log().appended_count() - small.log().dropped_count();
    ASSERT_EQ(static_cast<std::uint64_t>(small.line_count()), held) << "round " << round;
    for (int line = 0; line < small.line_count(); ++line) {
      EXPECT_EQ(small.line_text(line), shownFor(added[added.size() - held + line]))
          << "round " << round << " line " << line;
    }
  }
  EXPECT_GT(small.log().dropped_count(), 0u);
}

TEST_F(LogViewTest, SaveAsWritesTheLogBytesIntoANewFileOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  addServerLine("Accepted client connection");
  view.append_log_text("\xE0\xE1 raw \x01");

  std::vector<platform::SaveRequest> asked;
  QString answer = dir.filePath("a");
  platform::setSaveFileNameProvider([&](const platform::SaveRequest& request) {
    asked.push_back(request);
    return std::optional<QString>(answer);
  });

  EXPECT_TRUE(view.save_log_as(&view));
  EXPECT_EQ(readFile(dir.filePath("a")), std::string(view.log().text()));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].filters,
            (QStringList{"Log Files (*.log)", "All Files (*.*)"}));  // the first is selected
  EXPECT_TRUE(asked[0].proposedName.isEmpty());
  EXPECT_TRUE(asked[0].defaultSuffix.isEmpty());  // "a" stays "a"
  EXPECT_TRUE(platform::takeShownMessages().empty());

  // Again onto the same name: proposed, refused, explained, and the file is left as it was.
  const std::string before = readFile(dir.filePath("a"));
  addServerLine("more");
  EXPECT_FALSE(view.save_log_as(&view));
  EXPECT_EQ(asked[1].proposedName, dir.filePath("a"));
  EXPECT_EQ(readFile(dir.filePath("a")), before);
  auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].kind, platform::MessageKind::Warning);
  EXPECT_NE(shown[0].text.find("already exists"), std::string::npos) << shown[0].text;

  // Where no file can be made.
  answer = dir.filePath("missing/b.log");
  EXPECT_FALSE(view.save_log_as(&view));
  shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("cannot be created"), std::string::npos) << shown[0].text;
}

TEST_F(LogViewTest, CancelledSaveDoesNothing) {
  platform::setSaveFileNameProvider(
      [](const platform::SaveRequest&) { return std::optional<QString>(); });
  EXPECT_FALSE(view.save_log_as(&view));
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

TEST_F(LogViewTest, EmptyLogSavesAsAnEmptyFile) {
  QTemporaryDir dir;
  const QString path = dir.filePath("empty.log");
  platform::setSaveFileNameProvider(
      [&](const platform::SaveRequest&) { return std::optional<QString>(path); });
  EXPECT_TRUE(view.save_log_as(&view));
  EXPECT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(readFile(path), "");
}

}  // namespace
}  // namespace relay

namespace relay {
namespace {

QAccessibleTextInterface* readerText(LogView& view) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&view);
  return accessible != nullptr ? accessible->textInterface() : nullptr;
}

// A reader reads the lines as shown, one "\n" between them, by offset and by line.
TEST_F(LogViewTest, AReaderReadsTheShownLinesByOffsetAndByLine) {
  struct Case {
    const char* name;
    std::vector<std::string> entries;
    QString text;
  };
  const Case cases[] = {
      {"empty", {}, QString()},
      {"one line", {"hello"}, QStringLiteral("hello")},
      {"an empty line among others", {"a", "", "b"}, QStringLiteral("a\n\nb")},
      {"Cyrillic bytes", {"\xCF\xF0\xE8\xE2\xE5\xF2", "ok"},
       QStringLiteral("\u041F\u0440\u0438\u0432\u0435\u0442\nok")},
      {"CR and LF inside an entry", {"a\rb\nc", "d"}, QStringLiteral("a\u240Db\u240Ac\nd")},
  };
  for (const Case& c : cases) {
    LogView log;
    log.set_echo(nullptr);
    for (const std::string& entry : c.entries) log.append_log_text(entry);
    log.refresh();
    QAccessibleTextInterface* text = readerText(log);
    ASSERT_NE(text, nullptr) << c.name;
    EXPECT_EQ(platform::firstMisread(text, c.text), QString()) << c.name;
  }
}

TEST_F(LogViewTest, AReaderIsToldOfNewLinesOncePerRefresh) {
  addServerLine("first");
  view.refresh();
  platform::ReaderEvents reader_events;
  QAccessibleTextInterface* text = readerText(view);
  ASSERT_NE(text, nullptr);
  view.append_log_text("Msg from alice: \xCF\xF0\xE8");
  addServerLine("third");
  auto events = reader_events.take();
  EXPECT_TRUE(events.empty());  // nothing per appended line
  view.refresh();
  events = reader_events.take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].type, QAccessible::TextInserted);
  EXPECT_EQ(events[0].object, &view);
  EXPECT_EQ(events[0].position, 5);
  EXPECT_EQ(events[0].inserted, QStringLiteral("\nMsg from alice: \u041F\u0440\u0438\nthird"));
  EXPECT_EQ(text->text(0, -1), QStringLiteral("first\nMsg from alice: \u041F\u0440\u0438\nthird"));
  // The reader's caret rests on the newest line.
  EXPECT_EQ(text->cursorPosition(), 26);
  view.refresh();
  EXPECT_TRUE(reader_events.take().empty());
}

// A reader that keeps its own copy of the text, changed by what it is told, holds what the view
// shows after every refresh, while the bounded log forgets its oldest lines.
TEST(LogViewReader, ForgottenLinesAreToldAsRemovedFromTheFront) {
  LogView small(nullptr, 64);
  small.set_echo(nullptr);
  small.refresh();
  platform::ReaderEvents reader_events;
  QAccessibleTextInterface* text = readerText(small);
  ASSERT_NE(text, nullptr);
  QString copy;
  const char* entries[] = {"first", "second\r\nhalf", "", "x", "a\nb", "c\rd", "last one"};
  int added = 0;
  for (int round = 0; round < 6; ++round) {
    // Rounds of one entry, of a few, and of more than the log holds at once.
    for (int i = 0; i < round * 3 + 1; ++i) small.append_log_text(entries[added++ % 7]);
    small.refresh();
    reader_events.apply(copy);
    ASSERT_EQ(copy, text->text(0, -1)) << "round " << round;
    ASSERT_EQ(text->characterCount(), copy.size()) << "round " << round;
  }
  EXPECT_GT(small.log().dropped_count(), 0u);
}

// The clock of the time stamp tests: a fixed local time that the test moves on.
std::int64_t test_now = 0;
std::int64_t test_clock() {
  return test_now;
}

// Time stamps show before each line, to the eye, to a reader and in the copy, and go into Save
// As; the echo keeps its lines as they were. Off again, the view and the file are as before.
TEST_F(LogViewTest, TimeStampsShowBeforeEachLineAndAreSaved) {
  QTemporaryDir dir;
  view.set_echo(std::make_unique<FakeEchoOutput>(reader));
  view.set_clock(test_clock);
  test_now = QDateTime(QDate(2026, 12, 19), QTime(9, 5, 7)).toSecsSinceEpoch();
  view.append_log_text("hello");
  test_now += 3600 + 2 * 60 + 5;
  view.append_log_text("a\r\nb");
  view.refresh();
  EXPECT_EQ(view.line_text(0), "hello");

  view.set_time_stamps(true);
  EXPECT_EQ(view.line_text(0), "09:05:07 hello");
  EXPECT_EQ(view.line_text(1), QStringLiteral("10:07:12 a\u240D\u240Ab"));
  QAccessibleTextInterface* text = readerText(view);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(platform::firstMisread(text, QStringLiteral("09:05:07 hello\n10:07:12 a\u240D\u240Ab")),
            QString());
  const QString stamped = dir.filePath("stamped.log");
  platform::setSaveFileNameProvider(
      [&](const platform::SaveRequest&) { return std::optional<QString>(stamped); });
  ASSERT_TRUE(view.save_log_as(&view));
  EXPECT_EQ(readFile(stamped), "09:05:07 hello\r\n10:07:12 a\r\nb\r\n");
  EXPECT_EQ(reader.received.find("09:05:07"), std::string::npos);
  EXPECT_EQ(reader.received.find("10:07:12"), std::string::npos);

  view.set_time_stamps(false);
  EXPECT_EQ(view.line_text(0), "hello");
  EXPECT_EQ(view.saved_text(), view.log().text());
}

// A reader's own copy of the text, changed by what it is told, holds what the view shows as
// stamps are switched on and off and as the bounded log forgets its oldest lines.
TEST(LogViewReader, SwitchingTimeStampsTellsTheTextAnew) {
  LogView small(nullptr, 64);
  small.set_echo(nullptr);
  small.set_clock(test_clock);
  test_now = 1'800'000'000;
  small.refresh();
  platform::ReaderEvents reader_events;
  QAccessibleTextInterface* text = readerText(small);
  ASSERT_NE(text, nullptr);
  QString copy;
  const char* entries[] = {"first", "second\r\nhalf", "", "x", "a\nb", "last one"};
  int added = 0;
  for (int round = 0; round < 8; ++round) {
    for (int i = 0; i < round + 1; ++i) {
      small.append_log_text(entries[added++ % 6]);
      test_now += 61;
    }
    small.refresh();
    if (round % 3 == 1) small.set_time_stamps(!small.time_stamps());
    reader_events.apply(copy);
    ASSERT_EQ(copy, text->text(0, -1)) << "round " << round;
    ASSERT_EQ(text->characterCount(), copy.size()) << "round " << round;
    if (small.time_stamps() && small.line_count() > 0) {
      EXPECT_EQ(platform::firstMisread(text, copy), QString()) << "round " << round;
    }
  }
  EXPECT_GT(small.log().dropped_count(), 0u);
}

TEST_F(LogViewTest, AReadersSelectionIsOfWholeLines) {
  view.resize(300, 200);
  view.show();
  for (const char* line : {"one", "two", "three"}) view.append_log_text(line);
  view.refresh();
  QAccessibleTextInterface* text = readerText(view);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->selectionCount(), 0);
  text->setSelection(0, 5, 9);  // "wo\nt"
  int start = 0;
  int end = 0;
  text->selection(0, &start, &end);
  EXPECT_EQ(start, 4);
  EXPECT_EQ(end, 13);
  EXPECT_EQ(text->cursorPosition(), 8);
  QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "two\nthree");
}

}  // namespace
}  // namespace relay
