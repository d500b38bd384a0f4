// Every program's command line as a user meets it: --help and --version answered on standard
// output without a display, an unknown option refused with one line on standard error.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <vector>

namespace {

const char* const kPrograms[] = {"relayserver", "relayclient", "randtest", "logcompare",
                                 "textxor"};

struct Outcome {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs a built program with no display at all, so that a program which opened a window
// would fail or hang here instead of answering; or with `display` as its X display.
Outcome run(const QString& program, const QStringList& arguments, const QString& display = {}) {
  QProcess process;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(QString::fromLatin1(name));
  }
  if (!display.isEmpty()) environment.insert(QStringLiteral("DISPLAY"), display);
  process.setProcessEnvironment(environment);
  process.start(QStringLiteral(KIT_BIN_DIR "/") + program, arguments);
  if (!process.waitForFinished(20000)) {
    process.kill();
    process.waitForFinished();
    return {};
  }
  if (process.exitStatus() != QProcess::NormalExit) return {};
  return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
          QString::fromUtf8(process.readAllStandardError())};
}

TEST(ProgramsCommandLine, AnswerHelpAndVersionAndRefuseUnknownOptions) {
  struct Case {
    QStringList arguments;
    int exitCode;
    const char* out;  // the start of standard output; %1 is the program
    const char* err;  // all of standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "Usage: %1 [options]", ""},  // logcompare names its files after this
      {{"-h"}, 0, "Usage: %1 [options]", ""},
      {{"--version"}, 0, "%1 " KIT_VERSION "\n", ""},
      {{"-v"}, 0, "%1 " KIT_VERSION "\n", ""},
      {{"-platform", "offscreen", "--version"}, 0, "%1 " KIT_VERSION "\n", ""},
      {{"--bogus"}, 1, "", "%1: Unknown option 'bogus'.\n"},
      {{"--version", "-x"}, 1, "", "%1: Unknown option 'x'.\n"},
  };
  for (const char* name : kPrograms) {
    const QString program = QString::fromLatin1(name);
    for (const Case& c : cases) {
      const std::string shown = (QStringList{program} + c.arguments).join(' ').toStdString();
      const Outcome outcome = run(program, c.arguments);
      EXPECT_EQ(outcome.exitCode, c.exitCode) << shown;
      const QString out = QString::fromUtf8(c.out).arg(program);
      EXPECT_EQ(outcome.out.left(out.size()), out) << shown;
      EXPECT_EQ(outcome.err, QString::fromUtf8(c.err).arg(program)) << shown;
    }
  }
}

TEST(ProgramsCommandLine, HelpSaysWhatTheProgramIs) {
  for (const char* name : kPrograms) {
    const Outcome outcome = run(QString::fromLatin1(name), {QStringLiteral("--help")});
    const QStringList lines = outcome.out.split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 2) << name;
    EXPECT_TRUE(lines[1].endsWith(QLatin1Char('.'))) << name << ": " << lines[1].toStdString();
    EXPECT_TRUE(outcome.out.contains(QLatin1String("--version"))) << name;
  }
}

// A listening address that is no address at all, or an echo choice that is neither yes nor no,
// is refused before anything starts.
TEST(ProgramsCommandLine, ServerRefusesMalformedOptions) {
  struct Case {
    QStringList arguments;
    const char* err;
  };
  const Case cases[] = {
      {{"--listen", "1.2.3.4.5"}, "relayserver: Invalid listening address '1.2.3.4.5'.\n"},
      {{"--listen", "chat.lan"}, "relayserver: Invalid listening address 'chat.lan'.\n"},
      {{"--listen", ""}, "relayserver: Invalid listening address ''.\n"},
      {{"--listen", ":::1"}, "relayserver: Invalid listening address ':::1'.\n"},
      {{"--listen", "[::1]:3210"}, "relayserver: Invalid listening address '[::1]:3210'.\n"},
      {{"--listen"}, "relayserver: Missing value after '--listen'.\n"},
      {{"--echo-text=off"}, "relayserver: Invalid value 'off' for --echo-text: yes or no.\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(QStringLiteral("relayserver"), c.arguments);
    EXPECT_EQ(outcome.exitCode, 1) << c.err;
    EXPECT_EQ(outcome.out, QString()) << c.err;
    EXPECT_EQ(outcome.err, QString::fromLatin1(c.err));
  }
}

// A window nobody can see would run until killed: without a display the window tools end at
// once and say why (logcompare also names its way to work without one).
TEST(ProgramsCommandLine, WindowToolsWithoutADisplayEndWithExitCode1) {
  const QString noDisplay =
      QStringLiteral(": No display is available (neither DISPLAY nor WAYLAND_DISPLAY is set).\n");
  struct Case {
    const char* program;
    QStringList arguments;
    QString err;
  };
  const Case cases[] = {
      {"relayclient", {}, noDisplay},
      {"randtest", {}, noDisplay},
      {"textxor", {}, noDisplay},
      {"logcompare",
       {QStringLiteral("A.log")},
       noDisplay + QStringLiteral("Without a display, \"logcompare --print A.log B.log\" writes "
                                  "the comparison to standard output.\n")},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(QString::fromLatin1(c.program), c.arguments);
    EXPECT_EQ(outcome.exitCode, 1) << c.program;
    EXPECT_EQ(outcome.out, QString()) << c.program;
    EXPECT_EQ(outcome.err, QString::fromLatin1(c.program) + c.err) << c.program;
  }
}

// An input that cannot be read is named with the reason: a folder before the run, a read that
// fails during it after the figures of what was read.
TEST(ProgramsCommandLine, RandtestNamesTheInputItCannotRead) {
  const Outcome folder =
      run(QStringLiteral("randtest"), {QStringLiteral("--run"), QStringLiteral("/tmp")});
  EXPECT_EQ(folder.exitCode, 1);
  EXPECT_EQ(folder.out, QString());
  EXPECT_EQ(folder.err, QStringLiteral("randtest: /tmp: Is a directory\n"));
  const Outcome unreadable =
      run(QStringLiteral("randtest"), {QStringLiteral("--run"), QStringLiteral("/proc/self/mem")});
  EXPECT_NE(unreadable.exitCode, 0);
  EXPECT_TRUE(
      unreadable.err.contains(QStringLiteral("randtest: /proc/self/mem: Input/output error\n")))
      << unreadable.err.toStdString();
}

// Where the address space leaves room for Qt but not for the window and its counters, randtest
// says so in one line and ends with exit code 1, as a run without a window does. The limits
// step up from where the program cannot even be loaded to where its window is made; the steps
// just below that one are where Qt is up and the window is not. (Further down, Qt itself fails
// in ways of its own.)
TEST(ProgramsCommandLine, RandtestWithoutMemoryForItsWindowSaysSo) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer reserves more address space than any limit leaves";
#endif
  struct Step {
    rlim_t mib;
    bool windowMade;
    int exitCode;  // -1 for a signal
    QString err;
  };
  std::vector<Step> steps;
  for (rlim_t mib = 48; mib <= 1024 && (steps.empty() || !steps.back().windowMade); mib += 2) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(environment);
    process.setChildProcessModifier([mib] {
      const rlimit limit{mib << 20, mib << 20};
      ::setrlimit(RLIMIT_AS, &limit);
    });
    process.start(QStringLiteral(KIT_BIN_DIR "/randtest"), {});
    // A window that was made stays until it is closed.
    const bool windowMade = !process.waitForFinished(3000);
    if (windowMade) {
      process.kill();
      process.waitForFinished();
    }
    steps.push_back({mib, windowMade,
                     process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                     QString::fromUtf8(process.readAllStandardError())});
  }
  QStringList shown;
  for (const Step& step : steps) {
    shown << QStringLiteral("%1 MiB: %2 %3")
                 .arg(step.mib)
                 .arg(step.windowMade ? QStringLiteral("window") : QString::number(step.exitCode))
                 .arg(step.err.left(60).simplified());
  }
  const std::string trace = shown.join(QStringLiteral("; ")).toStdString();
  ASSERT_TRUE(steps.back().windowMade) << trace;
  ASSERT_GE(steps.size(), 4u) << trace;
  for (std::size_t below = steps.size() - 4; below < steps.size() - 1; ++below) {
    EXPECT_EQ(steps[below].exitCode, 1) << trace;
    EXPECT_EQ(steps[below].err.toStdString(), "randtest: out of memory\n") << trace;
  }
}

// A display that is named but cannot be reached: one line naming it, then exit code 1; the server
// runs without a window instead, and so meets its unusable listening address and ends with 2.
TEST(ProgramsCommandLine, AnUnreachableDisplayIsSaidInOneLine) {
  const QString display = QStringLiteral(":987");
  ASSERT_FALSE(QFile::exists(QStringLiteral("/tmp/.X11-unix/X987"))) << "a server runs there";
  for (const char* name : {"relayclient", "randtest", "textxor", "logcompare"}) {
    const Outcome outcome = run(QString::fromLatin1(name), {}, display);
    EXPECT_EQ(outcome.exitCode, 1) << name;
    EXPECT_EQ(outcome.err, QString::fromLatin1(name) +
                               QStringLiteral(": cannot connect to the display ':987'\n"))
        << name;
  }
  const Outcome server = run(QStringLiteral("relayserver"),
                             {QStringLiteral("--listen"), QStringLiteral("192.0.2.1")}, display);
  EXPECT_EQ(server.exitCode, 2);
  EXPECT_TRUE(server.err.startsWith(QStringLiteral(
      "relayserver: cannot connect to the display ':987'; running without a window.\n")))
      << server.err.toStdString();
  EXPECT_TRUE(server.err.contains(QStringLiteral("Failed initListen"))) << server.err.toStdString();
}

// The text of a built manual page, with the line breaks of its source and without its font
// changes and escapes: "\fB\-\-print\fR" reads "--print".
QString manualPage(const char* program) {
  QProcess gzip;
  gzip.start(QStringLiteral("gzip"),
             {QStringLiteral("-dc"), QStringLiteral(KIT_MAN_DIR "/%1.1.gz").arg(program)});
  if (!gzip.waitForFinished(20000) || gzip.exitCode() != 0) return {};
  QString page = QString::fromUtf8(gzip.readAllStandardOutput());
  page.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
  page.replace(QStringLiteral("\\-"), QStringLiteral("-"));
  return page;
}

// The page is made from --help, so it must name what the program prints: every key of the
// figures of a run, each as a word of its own.
TEST(ManualPages, RandtestNamesEveryKeyThatARunPrints) {
  const Outcome figures =
      run(QStringLiteral("randtest"), {"--run", "3", "--seed", "1", "--count", "1000"});
  QStringList keys;
  for (const QString& line : figures.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    keys << line.section(QStringLiteral(": "), 0, 0);
  }
  ASSERT_TRUE(keys.contains(QStringLiteral("verdict"))) << figures.out.toStdString();

  // A word broken after a hyphen at the end of a line is whole again.
  const QString page = manualPage("randtest").replace(QStringLiteral("-\n"), QStringLiteral("-"));
  ASSERT_FALSE(page.isEmpty());
  for (const QString& key : keys) {
    const QRegularExpression word(QStringLiteral("(?<![\\w-])%1(?![\\w-])")
                                      .arg(QRegularExpression::escape(key)));
    EXPECT_TRUE(page.contains(word)) << key.toStdString();
  }
}

// An indented line before the options in --help, such as an example command, stands on a line
// of its own in the page: in a block that is not filled as prose.
TEST(ManualPages, KeepTheLinesOfIndentedExamples) {
  bool anyExample = false;
  for (const char* name : kPrograms) {
    const Outcome help = run(QString::fromLatin1(name), {QStringLiteral("--help")});
    QStringList examples;
    for (const QString& line : help.out.split(QLatin1Char('\n'))) {
      if (line.startsWith(QStringLiteral("Options:"))) break;
      if (line.startsWith(QLatin1Char(' ')) && !line.trimmed().isEmpty()) {
        examples << line.trimmed();
      }
    }
    QStringList unfilled;
    bool inBlock = false;
    for (const QString& line : manualPage(name).split(QLatin1Char('\n'))) {
      if (line == QStringLiteral(".nf")) inBlock = true;
      else if (line == QStringLiteral(".fi")) inBlock = false;
      else if (inBlock) unfilled << line.trimmed();
    }
    for (const QString& example : examples) {
      EXPECT_TRUE(unfilled.contains(example)) << name << ": " << example.toStdString();
    }
    anyExample = anyExample || !examples.isEmpty();
  }
  EXPECT_TRUE(anyExample) << "logcompare's help shows example commands";
}

}  // namespace
