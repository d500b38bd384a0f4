#include "command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "terminal_text.h"

namespace platform {
namespace {

// Options that QApplication takes off the command line itself. They are declared, hidden, so
// that the parser passes over them, and left in argv for QApplication.
void passOverQtOptions(QCommandLineParser& parser) {
  for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                           "qwindowgeometry", "qwindowicon", "qwindowtitle", "geometry", "title",
                           "icon", "display", "name", "session", "style", "stylesheet"}) {
    QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
  for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
    QCommandLineOption option(QString::fromLatin1(name));
    option.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(option);
  }
}

QString line(const QString& text) { return text + QLatin1Char('\n'); }

// The parser names the program by the path it was started with, or by a placeholder before the
// application object exists; the help names it by its name, as its manual page does.
QString helpText(const QCommandLineParser& parser, const QString& name) {
  QString text = parser.helpText();
  const QLatin1String usage("Usage: ");
  const qsizetype end = text.indexOf(QLatin1String(" [options]"));
  if (text.startsWith(usage) && end > usage.size()) {
    text.replace(usage.size(), end - usage.size(), name);
  }
  return text + QStringLiteral(
                    "\nEnvironment:\n"
                    "  QT_QPA_PLATFORM  The Qt platform to run on; \"offscreen\" runs without a\n"
                    "                   display (also chosen with -platform offscreen).\n");
}

}  // namespace

CommandLineVerdict judgeCommandLine(QCommandLineParser& parser, const QStringList& arguments,
                                    int maxPositional) {
  const QString name = QCoreApplication::applicationName();
  // Qt's options begin with a single dash and are words, as in "-platform offscreen".
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                                QStringLiteral("Displays this help and exits."));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Displays the version and exits."));
  parser.addOption(help);
  parser.addOption(version);
  passOverQtOptions(parser);

  if (!parser.parse(arguments)) {
    return {false, EXIT_FAILURE, {}, line(name + QStringLiteral(": ") + parser.errorText())};
  }
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > maxPositional) {
    const QString unexpected = positional.at(maxPositional);
    return {false, EXIT_FAILURE, {},
            line(name + QStringLiteral(": Unexpected argument '") + unexpected +
                 QStringLiteral("'."))};
  }
  if (parser.isSet(help)) {
    return {false, EXIT_SUCCESS, helpText(parser, name), {}};
  }
  if (parser.isSet(version)) {
    return {false, EXIT_SUCCESS,
            line(name + QLatin1Char(' ') + QCoreApplication::applicationVersion()), {}};
  }
  return {};
}

QCommandLineParser& parseCommandLine(QCommandLineParser& parser, int argc, char** argv,
                                     int maxPositional) {
  if (QCoreApplication::applicationVersion().isEmpty()) {
    QCoreApplication::setApplicationVersion(QStringLiteral(KIT_VERSION));
  }
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const CommandLineVerdict verdict = judgeCommandLine(parser, arguments, maxPositional);
  if (verdict.start) return parser;
  // An unknown option is echoed back; it must not reach the terminal as a control sequence.
  std::fputs(terminalMessageText(verdict.out).c_str(), stdout);
  std::fputs(terminalMessageText(verdict.err).c_str(), stderr);
  std::fflush(stdout);
  std::exit(verdict.exitCode);
}

void refuseCommandLine(const QString& fault) {
  std::fputs(terminalMessageText(line(QCoreApplication::applicationName() + QStringLiteral(": ") +
                                      fault))
                 .c_str(),
             stderr);
  std::exit(EXIT_FAILURE);
}

}  // namespace platform
