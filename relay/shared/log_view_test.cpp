#include "relay/shared/log_view.h"

#include <gtest/gtest.h>
#include <QClipboard>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <fstream>
#include <iterator>

#include "platform/message_box.h"
#include "platform/save_dialog.h"
#include "platform/single_byte_codec.h"

namespace relay {
namespace {

// The view's text as the log's bytes would show: lines joined by line feeds (a lone CR or LF
// inside a line breaks it too).
QString shownFor(std::string_view logBytes) {
  if (logBytes.ends_with("\r\n")) logBytes.remove_suffix(2);
  QString text = platform::decodeSingleByte(logBytes);
  text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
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
  EXPECT_EQ(shownText(view), shownFor(view.log().text()));
  EXPECT_EQ(view.line_count(), 200);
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

TEST_F(LogViewTest, BytesAreShownThroughTheSingleByteCodec) {
  view.append_log_text("\xC0\xE1\xE2 \x80");
  view.refresh();
  EXPECT_EQ(shownText(view), QString::fromUtf8("\u0410\u0431\u0432 \u0402"));
}

TEST_F(LogViewTest, EveryLineIsEchoedAsItIsAdded) {
  std::FILE* out = std::tmpfile();
  ASSERT_NE(out, nullptr);
  view.set_echo(out);
  addServerLine("  Wx");
  view.append_log_text("Msg from alice: ");
  view.append_log_text("two\r\nlines");
  std::rewind(out);
  char buffer[128] = {};
  const std::size_t count = std::fread(buffer, 1, sizeof buffer, out);
  std::fclose(out);
  EXPECT_EQ(std::string(buffer, count), "Wx\nMsg from alice: \ntwo\r\nlines\n");
}

TEST(LogViewScrollback, ViewDropsTheLinesTheLogNoLongerHolds) {
  LogView small(nullptr, 64);
  small.set_echo(nullptr);
  const char* entries[] = {"first", "second\r\nhalf", "", "x", "a\nb", "c\rd", "last one"};
  for (int round = 0; round < 5; ++round) {
    for (const char* entry : entries) small.append_log_text(entry);
    small.refresh();
    EXPECT_EQ(shownText(small), shownFor(small.log().text())) << "round " << round;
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
