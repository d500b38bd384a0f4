// The program itself, run as a shell runs it: arguments, standard input, output to a pipe or
// a terminal, standard error, exit status and signals.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <zlib.h>

namespace {

namespace fs = std::filesystem;

// "text 02" is in lower case here and in capitals in Log B, and the expected page has no such
// record. The line c after TEXT 01 is in this log only, so its presence on the page shows that
// records are printed as Log A has them.
const char kLogA[] = "start\r\nTEXT 01\r\na\r\nb\r\nc\r\ntext 02\r\nd\r\ne\r\nTEXT 03\r\n";
// TEXT 01 comes twice, and the page repeats Log A's record for each; with TEXT 03 that makes the 3
// of the summary.
const char kLogB[] = "TEXT 01\r\na\r\nb\r\nTEXT 02\r\nd\r\ne\r\nTEXT 01\r\na\r\nb\r\nTEXT 03\r\n";
// The result page of these two, as Save writes it: Windows-1251 summary, CR LF.
const std::string kSaved = std::string("TEXT 01\r\na\r\nb\r\nc\r\n\r\n") +
                           "TEXT 01\r\na\r\nb\r\nc\r\n\r\n" + "TEXT 03\r\n\r\n\r\n\r\n\r\n" +
                           std::string(27, '-') + "\r\n" +
                           "\xD1\xFA\xE2\xEF\xE0\xE4\xE5\xED\xE8\xFF/Concurrence  3\r\n" +
                           "\xCE\xF2 \xCE\xE1\xF9\xEE / Of ALL  3\r\n";
// The same page on a UTF-8 terminal.
const std::string kShown = std::string("TEXT 01\na\nb\nc\n\n") + "TEXT 01\na\nb\nc\n\n" +
                           "TEXT 03\n\n\n\n\n" + std::string(27, '-') + "\n" +
                           "Съвпадения/Concurrence  3\n" + "От Общо / Of ALL  3\n";

struct Outcome {
  std::string out;
  std::string err;
  int status = -1;  // as a shell reports it: 128 + the signal for a killed program
};

// Compresses in one deflate() call, which can finish only if the output buffer holds everything.
// compressBound() reckons with the zlib wrapper, and the 64 bytes on top leave room for the longer
// gzip one, which 16 + MAX_WBITS selects.
std::string Gzip(const std::string& text) {
  std::string out(compressBound(text.size()) + 64, '\0');
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// Reads until end of file or an error, and both simply end the text. It returns only when no
// process holds the writing end open any longer.
std::string ReadAll(int descriptor) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = ::read(descriptor, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  return bytes;
}

// An exit with 2 gives 2, and a death by SIGTERM, signal 15, gives 143. The status must come from
// a child that has ended, since WTERMSIG means nothing for a stopped one.
int ShellStatus(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Gives each test a folder for its logs and for the program's standard error. Start launches the
// program and leaves reading and waiting to the caller; Run does all three and returns an Outcome.
class LogcompareProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    folder_ = fs::temp_directory_path() / ("logcompare_program_test_" + std::to_string(::getpid()));
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before a program is started on it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  // Starts the program with `arguments`, `input` on its standard input (a pipe) and its
  // standard output on a pipe or, with `terminal`, on a terminal; `out` receives the reading
  // end. Standard error goes to a file in the folder.
  pid_t Start(const std::vector<std::string>& arguments, const std::string& input, bool terminal,
              int& out) {
    // The writing end is closed before the fork, so the child inherits no copy of it and a program
    // reading "-" meets end of file after `input`.
    int inputPipe[2];
    EXPECT_EQ(::pipe(inputPipe), 0);
    // Small inputs fit the pipe's buffer: written whole before the program starts.
    EXPECT_EQ(::write(inputPipe[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    ::close(inputPipe[1]);
    int writeEnd = -1;
    if (terminal) {
      // O_NOCTTY, here and on the other end, keeps this terminal from becoming the controlling
      // terminal of the test process.
      out = ::posix_openpt(O_RDWR | O_NOCTTY);
      EXPECT_TRUE(out >= 0 && ::grantpt(out) == 0 && ::unlockpt(out) == 0);
      writeEnd = ::open(::ptsname(out), O_RDWR | O_NOCTTY);
      // Raw mode turns off output processing, which could otherwise send each LF as CR LF and make
      // the output differ from kShown.
      termios raw{};
      ::tcgetattr(writeEnd, &raw);
      ::cfmakeraw(&raw);
      ::tcsetattr(writeEnd, TCSANOW, &raw);
    } else {
      int outputPipe[2];
      EXPECT_EQ(::pipe(outputPipe), 0);
      out = outputPipe[0];
      writeEnd = outputPipe[1];
    }
    const std::string errors = (folder_ / "errors.txt").string();
    // The pointers lead into `program` and `copies`, so neither string may change once its pointer
    // is taken. Copies are needed because execv wants pointers to non-const characters and
    // `arguments` is const.
    std::vector<char*> argv;
    std::string program = LOGCOMPARE_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> copies = arguments;
    for (std::string& argument : copies) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // From here to execv the child makes only system calls, as all strings were built before the
    // fork. If execv fails the child leaves with 127, the status a shell gives for a command it
    // cannot find, and _exit skips the cleanup that belongs to the test process.
    const pid_t child = ::fork();
    if (child == 0) {
      ::dup2(inputPipe[0], STDIN_FILENO);
      ::dup2(writeEnd, STDOUT_FILENO);
      // O_TRUNC drops the messages of the run before, as every run in a folder uses the same file.
      const int errorFile = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      ::dup2(errorFile, STDERR_FILENO);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(inputPipe[0]);
    ::close(writeEnd);
    // The parent has closed its own copy of writeEnd by now; with it open, ReadAll would wait
    // forever after the program's exit.
    return child;
  }

  Outcome Run(const std::vector<std::string>& arguments, const std::string& input = "",
              bool terminal = false) {
    int out = -1;
    const pid_t child = Start(arguments, input, terminal, out);
    Outcome outcome;
    // Output is read before waitpid: a program that writes more than the pipe holds would block,
    // and waiting for its exit first would never end.
    outcome.out = ReadAll(out);  // a terminal's reading end ends with EIO once it is closed
    ::close(out);
    int status = 0;
    ::waitpid(child, &status, 0);
    outcome.status = ShellStatus(status);
    // Read only after the program has ended, when its messages are complete.
    std::ifstream errors(folder_ / "errors.txt", std::ios::binary);
    outcome.err.assign(std::istreambuf_iterator<char>(errors), {});
    return outcome;
  }

  fs::path folder_;
};

TEST_F(LogcompareProgram, PrintsForPipesAndTerminals) {
  const std::string a = Write("a.log", kLogA);
  const std::string b = Write("b.log", kLogB);
  const std::string gzA = Write("a.log.1", Gzip(kLogA));  // compressed, whatever its name
  const std::string cyrillicName = Write("\xEB\xEE\xE3.log", kLogA);
  const std::string six = Write("six.log", "TEXT 1\na\nb\nc\nd\ne\n");
  const std::string locked = Write("locked.log", kLogA);
  ::chmod(locked.c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads a file of mode 000 all the same
  const std::string missing = (folder_ / "missing.log").string();
  const struct {
    const char* name;
    std::vector<std::string> arguments;
    std::string input;
    bool terminal;
    std::string out;
    std::string err;
    int status;
  } cases[] = {
      {"to a pipe", {"--print", a, b}, "", false, kSaved, "", 0},
      {"to a terminal", {"--print", a, b}, "", true, kShown, "", 0},
      {"A from standard input", {"--print", "-", b}, kLogA, false, kSaved, "", 0},
      {"B from standard input, compressed", {"--print", a, "-"}, Gzip(kLogB), false, kSaved, "", 0},
      {"a compressed file", {"--print", gzA, b}, "", false, kSaved, "", 0},
      {"a name in Windows-1251", {"--print", cyrillicName, b}, "", false, kSaved, "", 0},
      {"a short log", {"--print", a, six}, "", false, "",
       "logcompare: nothing to compare: " + six + " has fewer than 7 lines\n", 0},
      {"a missing file", {"--print", missing, b}, "", false, "",
       "logcompare: cannot open " + missing + ": No such file or directory\n", 2},
      {"an unreadable file", {"--print", locked, b}, "", false, root ? kSaved : "",
       root ? "" : "logcompare: cannot open " + locked + ": Permission denied\n", root ? 0 : 2},
      {"a missing file with a Windows-1251 name", {"--print", a, "/no/\xEB\xEE\xE3.log"}, "", false,
       "", "logcompare: cannot open /no/\xD0\xBB\xD0\xBE\xD0\xB3.log: No such file or directory\n", 2},
      {"both from standard input", {"--print", "-", "-"}, kLogA, false, "",
       "logcompare: only one of the two logs can be - (standard input)\n", 1},
      {"three files", {"--print", a, b, b}, "", false, "",
       "logcompare: --print takes exactly two files, A.log and B.log\n", 1},
  };
  // Each row is a new process over the same files, and a row that fails does not stop the rest.
  // Output, messages and status are compared whole, so a stray warning on standard error fails a
  // row too.
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.arguments, c.input, c.terminal);
    EXPECT_EQ(outcome.out, c.out) << c.name;
    EXPECT_EQ(outcome.err, c.err) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
  }
}

// Opening a FIFO for reading blocks until somebody opens it for writing, which nobody does here,
// so only a signal can end the run. main returns through RunPrint before it catches termination
// signals, and the program is expected to die of the signal itself.
TEST_F(LogcompareProgram, SignalsEndARunBlockedOnAFifo) {
  const std::string fifo = (folder_ / "never_written").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string b = Write("b.log", kLogB);
  for (const int signal : {SIGINT, SIGTERM}) {
    int out = -1;
    const pid_t child = Start({"--print", fifo, b}, "", false, out);
    // Time to reach the open() that waits for a writer; a signal sent earlier ends the program
    // just the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    pid_t ended = 0;
    // WNOHANG returns 0 while the child still runs. 500 rounds of 10 ms give it about five
    // seconds, so a program that ignores the signal fails the test instead of hanging it.
    for (int wait = 0; wait < 500 && ended == 0; ++wait) {
      ended = ::waitpid(child, &status, WNOHANG);
      if (ended == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // SIGKILL cannot be caught, so the waitpid after it returns and no blocked child is left
    // behind.
    if (ended == 0) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      ADD_FAILURE() << "signal " << signal << " did not end the run";
    } else {
      // 130 for SIGINT and 143 for SIGTERM; a program that caught the signal and exited normally
      // with 0 would fail here.
      EXPECT_EQ(ShellStatus(status), 128 + signal);
    }
    ::close(out);
  }
}

}  // namespace
