/*
 * Drives a real TForm1 through drops, clicks, keys and menu actions, and compares its pages with
 * expected lines byte for byte. Dropped files are written to a temporary folder and delivered as
 * Qt events; a comparison runs inside the call that starts it, so results can be checked as soon
 * as that call returns. To act in the middle of a run, a test queues a timer that the comparison's
 * own event pump fires. Message boxes, dialog answers and the remembered view settings outlive a
 * single window, so tests drain or restore them.
 */
#include "comparison_window.h"
#include "find_bar.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "address_space_limit.h"
#include "message_box.h"
#include "record_matching.h"
#include "save_dialog.h"
#include "window_test_files.h"

// Readable failure messages for Qt strings.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace {

using Lines = std::vector<std::string>;

// The worked example: three hits, three record lines.
const char kLogA[] = "start\r\nTEXT 01\r\na\r\nb\r\nc\r\ntext 02\r\nd\r\ne\r\nTEXT 03\r\n";
// "TEXT 01" with "a" and "b" stands here twice and "TEXT 03" once, which makes three hits. "TEXT
// 02" is no hit for "text 02" of Log A: a record line is recognised in either case, but the texts
// must agree exactly.
const char kLogB[] = "TEXT 01\r\na\r\nb\r\nTEXT 02\r\nd\r\ne\r\nTEXT 01\r\na\r\nb\r\nTEXT 03\r\n";
// One line short of the seven a log needs to be compared.
const char kSixLines[] = "TEXT 01\na\nb\nc\nd\ne\n";

// Copies the bytes as stored, without decoding them by the page's encoding, so that expected
// values can be written as plain bytes.
Lines linesOf(const LineTextView* view) {
  Lines lines;
  const auto& text = view->text();
  for (std::size_t i = 0; i < text.LineCount(); ++i) lines.emplace_back(text.LineAt(i));
  return lines;
}

// A hit gives four lines taken from Log A and an empty one, so three hits give 15 lines and the
// summary three more, 18 in all. Both "TEXT 01" blocks therefore end in "c", though Log B goes on
// differently there. "TEXT 03" is the last line of Log A, so the three lines after it are empty.
Lines exampleResult() {
  return {"TEXT 01",
          "a",
          "b",
          "c",
          "",
          "TEXT 01",
          "a",
          "b",
          "c",
          "",
          "TEXT 03",
          "",
          "",
          "",
          "",
          std::string(logcompare::kSeparatorLine),
          std::string(logcompare::kMatchCountPrefix) + "3",
          std::string(logcompare::kRecordCountPrefix) + "3"};
}

// Gives each test its own shown window and an empty folder. The focus decides where a drop goes,
// so tests call focusLogA or focusLogB before dropping.
class LogcompareWindow : public ::testing::Test {
 protected:
  // The window is made active and pending events are handled before the test starts, because later
  // steps depend on which widget has the focus.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    platform::takeShownMessages();
    form_.show();
    QApplication::setActiveWindow(&form_);
    QApplication::processEvents();
  }
  // The save providers capture a test's locals by reference, so none may stay behind for the next
  // test.
  void TearDown() override { platform::setSaveFileNameProvider({}); }

  QString writeFile(const QString& name, const QByteArray& bytes) {
    return writeTestFile(folder_, name, bytes);
  }

  // As the platform delivers a drop: the drag enters the window, then the files are dropped.
  // Qt hands the drop to the widget that accepted the drag.
  void drop(const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths) urls << QUrl::fromLocalFile(path);
    dropUrls(urls);
  }
  // Taken apart from drop so that a test can hand over a URL it has encoded itself, for a file
  // name that cannot be written as a normal path string.
  void dropUrls(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    const QPoint at(100, 100);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers at once, so the data may live on the stack, and the loading, with any
    // comparison that follows, is over when this function returns. The position is the same for
    // each drop; the focus picks the log.
    QApplication::sendEvent(&form_, &enter);
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&form_, &dropped);
  }

  // Loads the example logs with the focus in Log A; no comparison runs yet.
  void loadExample() {
    // The logs arrive in two drops of one file each, because two files in one drop would start the
    // comparison.
    focusLogA();
    drop({writeFile("a.log", kLogA)});
    focusLogB();
    drop({writeFile("b.log", kLogB)});
  }

  // The user clicks into a log's text: its page comes to the front and the text takes the focus.
  void focusLogA() {
    // The page is changed first, since a text on a hidden page cannot take the focus at once.
    form_.pages()->setCurrentIndex(0);
    form_.logA()->setFocus();
  }
  void focusLogB() {
    form_.pages()->setCurrentIndex(1);
    form_.logB()->setFocus();
  }

  QString tabText(int index) const { return form_.pages()->tabText(index); }

  QTemporaryDir folder_;
  TForm1 form_;
};

TEST_F(LogcompareWindow, StartsEmptyWithLogAInFront) {
  EXPECT_EQ(form_.windowTitle(), "Morvek Statistika");
  // 544 x 375 with the frame: 4-pixel borders and a 19-pixel caption, centred as a whole.
  const QRect frame(form_.pos(), form_.size() + QSize(2 * 4, 2 * 4 + 19));
  // The frame adds 8 to the width and 27 to the height, so the window inside it has to be 536 x
  // 348.
  EXPECT_EQ(frame.size(), QSize(544, 375));
  EXPECT_EQ(frame.center(), QGuiApplication::primaryScreen()->availableGeometry().center());
  EXPECT_EQ(form_.compareButton()->toolTip(), "Compare (F5)");
  EXPECT_EQ(form_.pages()->currentIndex(), 0);
  // Asks the window for its own focus widget, which is known even when the window is not the
  // active one.
  EXPECT_EQ(form_.focusWidget(), form_.logA());
  for (const LineTextView* view : {form_.logA(), form_.logB(), form_.result(), form_.missing()}) {
    EXPECT_EQ(view->text().LineCount(), 0u);
  }
}

// With the focus in Log B the first file goes there and the second into the other log. The files
// are named the other way round on purpose: the first holds the example's Log B, so the result is
// the usual one. A third file is ignored.
TEST_F(LogcompareWindow, TwoFilesDroppedInLogBAreComparedAndTheResultComesToTheFront) {
  focusLogB();
  const QString first = writeFile("first.log", kLogB);
  const QString second = writeFile("second.log", kLogA);
  drop({first, second, writeFile("third.log", "ignored\n")});

  EXPECT_EQ(tabText(1), "first.log");
  EXPECT_EQ(tabText(0), "second.log");
  EXPECT_EQ(linesOf(form_.logB())[0], "TEXT 01");
  EXPECT_EQ(linesOf(form_.logA())[0], "start");
  EXPECT_EQ(linesOf(form_.result()), exampleResult());
  EXPECT_EQ(form_.pages()->currentIndex(), 2);
  const auto& result = form_.result()->text();
  EXPECT_EQ(form_.result()->caret().row, result.RowCount() - 1);  // after the last break
  EXPECT_FALSE(form_.isComparing());
  // The logs are locked only while a comparison runs and must be editable again after it.
  EXPECT_FALSE(form_.logA()->isReadOnly());
}

// A single file never starts a comparison, so the page in front and the result stay as they were.
TEST_F(LogcompareWindow, OneFileLoadsIntoTheFocusedLogWithoutComparing) {
  focusLogA();
  drop({writeFile("only.log", kLogA)});
  EXPECT_EQ(tabText(0), "only.log");
  EXPECT_EQ(linesOf(form_.logA()).size(), 9u);
  EXPECT_EQ(form_.pages()->currentIndex(), 0);
  EXPECT_EQ(form_.result()->text().LineCount(), 0u);
}

TEST_F(LogcompareWindow, ADropWithTheFocusOutsideTheLogsChangesNothing) {
  const std::vector<std::pair<const char*, std::function<void()>>> placesOfFocus = {
      {"result page",
       [this] {
         form_.pages()->setCurrentIndex(2);
         form_.result()->setFocus();
       }},
      {"tab strip", [this] { form_.pages()->tabBar()->setFocus(); }},
  };
  // Both places are tried on the same window. That works because a refused drop leaves the logs
  // empty and the captions unchanged for the next round.
  for (const auto& [place, giveFocus] : placesOfFocus) {
    giveFocus();
    drop({writeFile("a.log", kLogA), writeFile("b.log", kLogB)});
    EXPECT_EQ(form_.logA()->text().LineCount(), 0u) << place;
    EXPECT_EQ(form_.logB()->text().LineCount(), 0u) << place;
    EXPECT_EQ(tabText(0), "Log A") << place;
    EXPECT_EQ(form_.result()->text().LineCount(), 0u) << place;
  }
}

// Loading can fail when the file is opened or when it is read, each with its own message. On Linux
// /proc/self/mem opens normally, but reading it from address 0 fails because nothing is mapped
// there. The second file of each drop is readable, so an empty result shows that the first failure
// ended the drop.
TEST_F(LogcompareWindow, AFileThatCannotBeReadKeepsTheLogAndStopsTheDrop) {
  loadExample();
  const QString missing = folder_.filePath("missing.log");
  const std::vector<std::pair<QString, std::string>> cases = {
      {missing, "Cannot open file " + missing.toStdString() + ".\nNo such file or directory"},
      // opens, but reading fails
      {"/proc/self/mem", "Failed to Load Stream.\nInput/output error"},
  };
  for (const auto& [path, message] : cases) {
    focusLogA();
    drop({path, writeFile("b2.log", kLogB)});
    const auto shown = platform::takeShownMessages();
    ASSERT_EQ(shown.size(), 1u) << message;
    EXPECT_EQ(shown[0].text, message);
    EXPECT_EQ(tabText(0), "a.log");
    EXPECT_EQ(linesOf(form_.logA())[0], "start");
    EXPECT_EQ(form_.result()->text().LineCount(), 0u);  // no comparison
  }
}

using platform::AddressSpaceLimit;

// A load that runs out of memory has to leave the old text in place and the window usable, just
// like a file that cannot be read.
TEST_F(LogcompareWindow, AFileTooLargeForMemoryIsReportedAndTheLogKept) {
#ifdef KIT_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
#endif
  loadExample();
  QFile huge(folder_.filePath("huge.log"));
  ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
  // 64 << 30 is 64 GiB, far more than the 256 MiB allowed below, so the load cannot succeed.
  ASSERT_TRUE(huge.resize(qint64{64} << 30));  // sparse: takes no room on the disk
  huge.close();
  focusLogA();
  {
    // The limit ends with this block, so that the checks and the comparison after it have memory
    // again.
    const AddressSpaceLimit limit(qint64{256} << 20);
    drop({huge.fileName(), writeFile("b2.log", kLogB)});
  }
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Out of memory.");
  EXPECT_EQ(tabText(0), "a.log");
  EXPECT_EQ(linesOf(form_.logA())[0], "start");
  EXPECT_EQ(form_.result()->text().LineCount(), 0u);

  form_.compareButton()->click();  // the window goes on working
  EXPECT_EQ(linesOf(form_.result()), exampleResult());
}

TEST_F(LogcompareWindow, FilesFromTheCommandLineLoadAsADropOnLogA) {
  // The focus starts on the result page, where a drop would change nothing, so the file reaches
  // Log A only if OpenFiles moves the focus itself.
  form_.pages()->setCurrentIndex(2);
  form_.result()->setFocus();
  form_.OpenFiles({writeFile("one.log", kLogA)});
  EXPECT_EQ(tabText(0), "one.log");
  EXPECT_EQ(linesOf(form_.logA())[0], "start");
  EXPECT_EQ(form_.result()->text().LineCount(), 0u);

  // Two names fill Log A and then Log B and start the comparison, in that order whatever page is
  // in front.
  form_.OpenFiles({writeFile("a.log", kLogA), writeFile("b.log", kLogB)});
  EXPECT_EQ(tabText(1), "b.log");
  EXPECT_EQ(linesOf(form_.result()), exampleResult());
  EXPECT_EQ(form_.pages()->currentIndex(), 2);
}

TEST_F(LogcompareWindow, NamesInWindows1251CompressedLogsAndStandardInputLoad) {
  // A file named in Windows-1251 bytes, holding a gzip log: dropped, its URL escapes the bytes.
  const QByteArray name = "\xEB\xEE\xE3.gz";
  // The path is put together as bytes, because the name is not valid UTF-8 and would not survive a
  // detour through QString.
  const QByteArray path = QFile::encodeName(folder_.path()) + "/" + name;
  gzFile gz = gzopen(path.constData(), "wb");
  ASSERT_NE(gz, nullptr);
  // The size less one leaves out the literal's closing NUL, which would otherwise become part of
  // the log.
  gzwrite(gz, kLogA, sizeof kLogA - 1);
  gzclose(gz);
  focusLogA();
  // The slashes are left unescaped so that they still separate folders; the name's bytes travel as
  // percent escapes.
  dropUrls({QUrl::fromEncoded("file://" + path.toPercentEncoding("/"))});
  EXPECT_TRUE(platform::takeShownMessages().empty());
  // Each of the three Windows-1251 bytes has become a letter of two bytes in UTF-8: the caption
  // shows the decoded name, while the file was opened by its raw bytes.
  EXPECT_EQ(tabText(0), QString::fromUtf8("\xD0\xBB\xD0\xBE\xD0\xB3.gz"));
  EXPECT_EQ(linesOf(form_.logA())[0], "start");

  // Standard input, named "-" on the command line: into Log A, as every first file there.
  int input[2];
  ASSERT_EQ(::pipe(input), 0);
  // The 54 bytes fit into the pipe's buffer, so the write finishes with no reader yet. Closing the
  // write end afterwards is what gives the loader its end of file.
  ASSERT_EQ(::write(input[1], kLogB, sizeof kLogB - 1), static_cast<ssize_t>(sizeof kLogB - 1));
  ::close(input[1]);
  // The real standard input is kept and put back, since the descriptor is shared by the whole test
  // process.
  const int savedInput = ::dup(STDIN_FILENO);
  ::dup2(input[0], STDIN_FILENO);
  ::close(input[0]);
  form_.OpenFiles({QStringLiteral("-")});
  ::dup2(savedInput, STDIN_FILENO);
  ::close(savedInput);
  EXPECT_EQ(tabText(0), "stdin");
  EXPECT_EQ(linesOf(form_.logA())[0], "TEXT 01");
}

TEST_F(LogcompareWindow, CompareWithASixLineLogChangesNothing) {
  loadExample();
  // Text already on the result page makes it visible if the refused comparison were to clear or
  // replace it.
  form_.result()->replaceSelection("old result");
  focusLogB();
  drop({writeFile("six.log", kSixLines)});
  // The picture is taken before the click, so that a button left with its running image would be
  // noticed.
  const QImage idleIcon = form_.compareButton()->icon().pixmap(24).toImage();
  form_.compareButton()->click();
  EXPECT_EQ(linesOf(form_.result()), Lines{"old result"});
  EXPECT_EQ(form_.pages()->currentIndex(), 1);  // page Log B stays in front
  EXPECT_FALSE(form_.isComparing());
  EXPECT_EQ(form_.compareButton()->icon().pixmap(24).toImage(), idleIcon);
}

TEST_F(LogcompareWindow, ClearResetsPagesCaptionsAndFocus) {
  loadExample();
  form_.compareButton()->click();
  ASSERT_EQ(form_.pages()->currentIndex(), 2);
  // Makes sure the page Missing has something to lose; otherwise finding it empty after Clear
  // would prove nothing.
  ASSERT_GT(form_.missing()->text().LineCount(), 0u);
  form_.clearButton()->click();
  for (const LineTextView* view : {form_.logA(), form_.logB(), form_.result(), form_.missing()}) {
    EXPECT_EQ(view->text().LineCount(), 0u);
  }
  EXPECT_EQ(tabText(0), "Log A");
  EXPECT_EQ(tabText(1), "Log B");
  EXPECT_EQ(tabText(2), "OK");
  EXPECT_EQ(tabText(3), "Missing");
  EXPECT_EQ(form_.pages()->currentIndex(), 0);
  EXPECT_EQ(form_.focusWidget(), form_.logA());
}

TEST_F(LogcompareWindow, EveryLineEndingLoadsTheSameLines) {
  const Lines expected = {"one", "", "three \xD1\xFA"};
  // A bare CR, a bare LF and the pair CR LF each end one line, so CR CR and CR LF LF both leave an
  // empty line in between. A break at the very end adds no fourth line, and a missing one loses
  // nothing.
  const std::vector<QByteArray> files = {"one\r\n\r\nthree \xD1\xFA\r\n", "one\r\rthree \xD1\xFA\r",
                                         "one\n\nthree \xD1\xFA\n", "one\r\rthree \xD1\xFA",
                                         "one\r\n\nthree \xD1\xFA"};
  for (const QByteArray& bytes : files) {
    focusLogA();
    drop({writeFile("endings.log", bytes)});
    EXPECT_EQ(linesOf(form_.logA()), expected) << bytes.toStdString();
  }
}

TEST_F(LogcompareWindow, SaveAddsTxtAndWritesTheResultWithCrLf) {
  loadExample();
  form_.compareButton()->click();
  platform::SaveRequest asked;
  // The name is given without an ending, and the file is then looked for under "result.txt": the
  // window itself has to add the suffix, because the provider does not.
  const QString typed = folder_.filePath("result");
  platform::setSaveFileNameProvider([&](const platform::SaveRequest& request) {
    asked = request;
    return std::optional<QString>(typed);
  });
  form_.saveButton()->click();
  // Qt lists by the pattern in the last brackets, so names without a dot are listed too.
  EXPECT_EQ(asked.filters, QStringList{"All files (*.*) (*)"});
  EXPECT_EQ(asked.defaultSuffix, "txt");
  EXPECT_TRUE(asked.confirmOverwrite);
  EXPECT_TRUE(asked.proposedName.isEmpty());

  QFile saved(typed + ".txt");
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  std::string expected;
  // The last line gets its CR LF too.
  for (const std::string& line : exampleResult()) expected += line + "\r\n";
  EXPECT_EQ(saved.readAll().toStdString(), expected);
  // The expected text is built from the same constants as the result, so a changed constant would
  // go unnoticed. This check holds the summary line to its literal Windows-1251 bytes.
  EXPECT_NE(expected.find("\xD1\xFA\xE2\xEF\xE0\xE4\xE5\xED\xE8\xFF/Concurrence  3\r\n"),
            std::string::npos);
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

// The same run fills the page Missing; OK still comes to the front, and each page's Save,
// and Ctrl+S on the page shown, writes that page.
TEST_F(LogcompareWindow, TheMissingPageListsTheRecordsNotFoundAndSavesAsOK) {
  loadExample();
  form_.compareButton()->click();
  // "text 02" counts as a record but is not in Log B in that spelling. Its block takes four lines
  // of Log A, so "TEXT 03" appears in it although it is a record of its own and was found. One of
  // three records is missing, while OK counts three hits for the other two because "TEXT 01" is
  // found twice.
  const Lines missing = {"text 02", "d", "e", "TEXT 03", "",
                         std::string(logcompare::kSeparatorLine),
                         std::string(logcompare::kMissingCountPrefix) + "1",
                         std::string(logcompare::kRecordCountPrefix) + "3"};
  EXPECT_EQ(linesOf(form_.missing()), missing);
  EXPECT_EQ(linesOf(form_.result()), exampleResult());
  EXPECT_EQ(form_.pages()->currentIndex(), 2);
  EXPECT_EQ(form_.pages()->tabText(3), "Missing");
  EXPECT_EQ(form_.saveMissingButton()->accessibleName(), "Save Missing");

  std::string expected;
  for (const std::string& line : missing) expected += line + "\r\n";
  const QString byButton = folder_.filePath("missing.txt");
  const QString byKeys = folder_.filePath("missing-keys.txt");
  // The provider captures this variable by reference, so assigning to it later changes the next
  // answer without setting a new provider.
  QString next = byButton;
  platform::setSaveFileNameProvider(
      [&](const platform::SaveRequest&) { return std::optional<QString>(next); });
  form_.saveMissingButton()->click();
  // The key saves the page in front, so Missing must be shown first; on any page that is not a
  // result page the key would save OK.
  form_.pages()->setCurrentIndex(3);
  form_.missing()->setFocus();
  next = byKeys;
  QTest::keyClick(form_.missing(), Qt::Key_S, Qt::ControlModifier);
  for (const QString& path : {byButton, byKeys}) {
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << path.toStdString();
    EXPECT_EQ(saved.readAll().toStdString(), expected);
  }
}

// A file with NULs near its start is loaded only once the user agrees; a No keeps the log and
// its caption, and stops a drop of two files before the comparison.
TEST_F(LogcompareWindow, ABinaryFileLoadsOnlyAfterAWarning) {
  loadExample();
  // The text is only 54 bytes long, so NULs at its end still count as near the start.
  const QString binary = writeFile("core.bin", QByteArray(kLogB) + QByteArray(3, '\0'));
  // No comes first, because it must find the example's log still in place; after Yes the log and
  // its caption have changed.
  for (const bool yes : {false, true}) {
    QStringList asked;
    // The answerer refers to this round's variables and is therefore removed again before the
    // round ends.
    platform::setQuestionAnswerer([&](const QString& text) {
      asked << text;
      return yes;
    });
    focusLogA();
    drop({binary, writeFile("other.log", kLogB)});
    platform::setQuestionAnswerer({});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].startsWith(binary + " looks binary (NUL bytes")) << asked[0].toStdString();
    EXPECT_TRUE(asked[0].contains("damaged log"));
    EXPECT_EQ(tabText(0), yes ? "core.bin" : "a.log");
    EXPECT_EQ(linesOf(form_.logA())[0], yes ? "TEXT 01" : "start");
    // The result is filled only after Yes, when the second file loads as well and the two are
    // compared.
    EXPECT_EQ(linesOf(form_.result()).empty(), !yes);
  }
  // An ordinary log asks nothing.
  platform::takeShownMessages();
  focusLogA();
  drop({writeFile("plain.log", kLogA)});
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

// Saving can fail when the file is created or when it is written. A link to /dev/full provides the
// second case: it opens, and each write to it reports a full disk.
TEST_F(LogcompareWindow, SaveFailuresShowTheErrorBox) {
  const std::vector<std::pair<QString, std::string>> cases = {
      {folder_.filePath("no/such/folder/result.txt"),
       "Cannot create file " + folder_.filePath("no/such/folder/result.txt").toStdString() +
           ".\nNo such file or directory"},
      // opens, but the disk is full
      {folder_.filePath("full.txt"), "Failed to Save Stream.\nNo space left on device"},
  };
  ASSERT_TRUE(QFile::link("/dev/full", folder_.filePath("full.txt")));
  // Puts text on the page directly, without a comparison, so that there is something to write.
  form_.result()->replaceSelection("some result\n");
  for (const auto& [path, message] : cases) {
    // The path is captured under a new name because a structured binding cannot be captured by a
    // lambda before C++20.
    platform::setSaveFileNameProvider(
        [chosen = path](const platform::SaveRequest&) { return std::optional<QString>(chosen); });
    form_.saveButton()->click();
    const auto shown = platform::takeShownMessages();
    ASSERT_EQ(shown.size(), 1u) << path.toStdString();
    EXPECT_EQ(shown[0].text, message);
  }

  platform::setSaveFileNameProvider(
      [](const platform::SaveRequest&) { return std::optional<QString>(); });
  form_.saveButton()->click();  // cancelled: nothing happens
  EXPECT_TRUE(platform::takeShownMessages().empty());
}

// A run long enough to be interrupted: every line of A a record, each found once in B.
class LogcompareRunningWindow : public LogcompareWindow {
 protected:
  void loadLongLogs() {
    QByteArray bytes;
    // Each line is different, so each record of one log has exactly one counterpart in the other.
    for (int i = 0; i < 200000; ++i) bytes += "TEXT " + QByteArray::number(i) + "\n";
    focusLogA();
    drop({writeFile("long-a.log", bytes)});
    focusLogB();
    drop({writeFile("long-b.log", bytes)});
  }
  // Runs `during` from inside the comparison's first pump of events.
  void compareWhile(std::function<void()> during) {
    // The timer has to be set before the click, which returns only when the run is over. It fires
    // when the comparison first lets the window handle events, and that is the moment in which the
    // test acts.
    QTimer::singleShot(0, &form_, [this, during] {
      // The state is noted here and checked by the tests afterwards, when the run has already
      // ended. The logs must be locked against typing during a run, while the result page is not.
      seenRunning_ = form_.isComparing() && form_.logA()->isReadOnly() &&
                     form_.logB()->isReadOnly() && !form_.result()->isReadOnly();
      during();
    });
    form_.compareButton()->click();
  }
  bool seenRunning_ = false;
};

TEST_F(LogcompareRunningWindow, CompareDuringARunStopsItWithItsSummary) {
  loadLongLogs();
  compareWhile([this] { form_.compareButton()->click(); });
  EXPECT_TRUE(seenRunning_);
  EXPECT_FALSE(form_.isComparing());
  EXPECT_FALSE(form_.logA()->isReadOnly());
  const Lines result = linesOf(form_.result());
  // Guards the index below: the summary is three lines long, and its separator is the third from
  // the end.
  ASSERT_GE(result.size(), 3u);
  EXPECT_EQ(result[result.size() - 3], logcompare::kSeparatorLine);
  // A full run would give five lines for each of the 200,000 records and three for the summary,
  // 1,000,003 in all.
  EXPECT_LT(result.size(), 5u * 200000u);  // stopped well before the end
  EXPECT_EQ(form_.pages()->currentIndex(), 2);
  EXPECT_EQ(tabText(2), "OK (stopped)");  // the counts are not those of the whole logs
  EXPECT_EQ(tabText(3), "Missing (stopped)");

  form_.compareButton()->click();  // run to its end, the page says so again
  EXPECT_EQ(tabText(2), "OK");
  // Stops a second run so that Clear has a "(stopped)" caption to take away.
  compareWhile([this] { form_.compareButton()->click(); });
  form_.clearButton()->click();
  EXPECT_EQ(tabText(2), "OK");
}

TEST_F(LogcompareRunningWindow, ClearDuringARunStopsItAndThenClears) {
  loadLongLogs();
  // Clear pressed during a run only asks for the stop; the pages are emptied once the run has
  // ended, which has happened by the time this call returns.
  compareWhile([this] { form_.clearButton()->click(); });
  EXPECT_TRUE(seenRunning_);
  for (const LineTextView* view : {form_.logA(), form_.logB(), form_.result()}) {
    EXPECT_EQ(view->text().LineCount(), 0u);
  }
  EXPECT_EQ(tabText(0), "Log A");
  EXPECT_EQ(form_.pages()->currentIndex(), 0);
}

TEST_F(LogcompareRunningWindow, ADropDuringARunIsRefused) {
  loadLongLogs();
  // The drop is tried in mid-run, and the click after it stops the comparison so that the test
  // need not wait for its end.
  compareWhile([this] {
    focusLogA();
    drop({writeFile("a.log", kLogA), writeFile("b.log", kLogB)});
    form_.compareButton()->click();
  });
  EXPECT_EQ(tabText(0), "long-a.log");
  EXPECT_EQ(linesOf(form_.logA()).size(), 200000u);
  // The comparison holds only while the prefix is 18 bytes long, so the number has to change with
  // it.
  EXPECT_EQ(linesOf(form_.result()).back().substr(0, 18), logcompare::kRecordCountPrefix);
}

TEST_F(LogcompareRunningWindow, RunningOutOfMemoryWhileComparingEndsTheRunCleanly) {
#ifdef KIT_ADDRESS_SANITIZER
  GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
#endif
  // The logs are loaded before the limit is set, so that memory runs out in the comparison and not
  // in the loading.
  loadLongLogs();
  {
    // The result of 200,000 blocks needs tens of megabytes.
    const AddressSpaceLimit limit(qint64{4} << 20);
    form_.compareButton()->click();
  }
  const auto shown = platform::takeShownMessages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Out of memory.");
  EXPECT_FALSE(form_.isComparing());
  EXPECT_FALSE(form_.logA()->isReadOnly());
  // The part of the result gathered before memory ran out is dropped, not shown as if it were
  // complete.
  EXPECT_EQ(form_.result()->text().LineCount(), 0u);
  EXPECT_EQ(linesOf(form_.logA()).size(), 200000u);
}

TEST_F(LogcompareRunningWindow, ClosingDuringARunEndsItAndThenCloses) {
  loadLongLogs();
  // close() is called from inside the run, so the window cannot go at once: it ends the run first
  // and is hidden when this returns.
  compareWhile([this] { form_.close(); });
  EXPECT_TRUE(seenRunning_);
  EXPECT_FALSE(form_.isVisible());
  EXPECT_FALSE(form_.isComparing());
}

TEST_F(LogcompareWindow, TypedLogsAreCompared) {
  focusLogA();
  QTest::keyClicks(form_.logA(), "x");
  // Return comes before each line, so with the "x" typed first the log has exactly seven lines and
  // no break at its end.
  for (const char* line : {"TEXT 9", "p", "q", "r", "s", "t"}) {
    QTest::keyClick(form_.logA(), Qt::Key_Return);
    QTest::keyClicks(form_.logA(), line);
  }
  form_.logB()->replaceSelection("TEXT 9\np\nq\n1\n2\n3\n4\n");
  form_.compareButton()->click();
  const Lines result = linesOf(form_.result());
  // One hit gives five lines and the summary three. The block's fourth line is "r" from Log A, not
  // "1" from Log B.
  ASSERT_EQ(result.size(), 8u);
  EXPECT_EQ((Lines(result.begin(), result.begin() + 5)), (Lines{"TEXT 9", "p", "q", "r", ""}));
}

// The View menu's encoding is every page's, and the next window starts with it.
TEST_F(LogcompareWindow, TheEncodingChosenInTheViewMenuIsShownAndRemembered) {
  // The encodings sit in a submenu, so entries without a menu of their own are passed over and the
  // rest are searched by title.
  const auto chooseEncoding = [&](const QString& title) {
    for (QAction* menu : form_.viewMenu()->actions()) {
      if (menu->menu() == nullptr) continue;
      for (QAction* action : menu->menu()->actions()) {
        if (action->text() == title) action->trigger();
      }
    }
  };
  focusLogA();
  drop({writeFile("western.log", "TEXT \xC4rger\n")});
  // The byte C4 is U+0414 in Windows-1251 and U+00C4 in Windows-1252. The same stored byte must
  // therefore read differently once the encoding is changed.
  EXPECT_EQ(form_.logA()->accessibleLineText(0), QString::fromUtf16(u"TEXT \u0414rger"));
  chooseEncoding("Windows-1252 (Western)");
  EXPECT_EQ(form_.logA()->accessibleLineText(0), QString::fromUtf16(u"TEXT \u00C4rger"));
  EXPECT_EQ(linesOf(form_.logA())[0], "TEXT \xC4rger");  // the bytes stay as loaded
  {
    TForm1 next;
    EXPECT_EQ(next.missing()->codePage(), logcompare::CodePage::Windows1252);
  }
  // Choosing Windows-1251 again checks that a second choice is remembered as well, and leaves
  // later tests with the encoding they start from.
  chooseEncoding("Windows-1251 (Cyrillic)");
  TForm1 after;
  EXPECT_EQ(after.result()->codePage(), logcompare::CodePage::Windows1251);
}

// The page Missing after a comparison, with line numbers and the find bar on a match.
TEST_F(LogcompareWindow, Screenshot) {
  // Two files dropped on Log A are compared at once, which fills the page Missing. Its first line
  // is "text 02 upload", since Log B has that record only in capitals.
  focusLogA();
  drop({writeFile("a.log",
                  "start\r\nTEXT 01 login alice\r\nid 17\r\nok\r\nc\r\ntext 02 upload\r\n"
                  "size 20 KB\r\nok\r\nTEXT 03 logout bob\r\nid 18\r\nok\r\nTEXTURE loaded\r\n"
                  "map 4\r\nok\r\nend\r\n"),
        writeFile("b.log",
                  "TEXT 01 login alice\r\nid 17\r\nok\r\nTEXT 02 upload\r\nsize 20 KB\r\n"
                  "ok\r\nTEXT 03 logout bob\r\nid 18\r\nok\r\nx\r\n")});
  form_.pages()->setCurrentIndex(3);
  form_.missing()->setFocus();
  form_.missing()->setLineNumbersShown(true);
  form_.findBar()->openToFind();
  form_.findBar()->field()->setText("upload");
  form_.findBar()->findNext(true);
  // Fixes the state the picture shows: the match is on the first line and was reached by going
  // round.
  ASSERT_EQ(form_.findBar()->status(), "Line 1, from the other end");
  QApplication::processEvents();
  const QImage picture = form_.grab().toImage();
  // The grabbed picture is measured in device pixels: at a ratio of 2, a window of 536 x 348 gives
  // 1072 x 696.
  EXPECT_EQ(picture.size(), form_.size() * picture.devicePixelRatio());
  const QString folder = qEnvironmentVariable("KIT_SCREENSHOT_DIR");
  // The picture is written only when the variable names a folder; an ordinary run checks its size
  // and leaves no file.
  if (!folder.isEmpty()) {
    ASSERT_TRUE(picture.save(QDir(folder).filePath("logcompare.png")));
  }
}

}  // namespace
