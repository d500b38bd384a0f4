// The client's remembered fields in a settings file of the test's own: written and read back, a
// first start, and files that are damaged or cannot be read.

#include "relay/client/client_settings.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace relay::client {
namespace {

// What the code under test writes to standard error meanwhile.
class CapturedStandardError {
 public:
  CapturedStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    std::FILE* file = std::tmpfile();
    capture_ = ::dup(::fileno(file));
    std::fclose(file);
    ::dup2(capture_, STDERR_FILENO);
  }
  ~CapturedStandardError() { restore(); }
  std::string text() {
    restore();
    std::string out;
    ::lseek(capture_, 0, SEEK_SET);
    char bytes[1024];
    for (ssize_t n; (n = ::read(capture_, bytes, sizeof bytes)) > 0;) out.append(bytes, n);
    return out;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
    saved_ = -1;
  }
  int saved_ = -1;
  int capture_ = -1;
};

class ClientSettingsTest : public ::testing::Test {
 protected:
  QTemporaryDir folder;
  // In a folder not made yet, as on a first start.
  const QString path = folder.filePath(QStringLiteral("koven/relayclient.conf"));
};

TEST_F(ClientSettingsTest, FirstStartProposesTheLoopbackAddressAndNothingElse) {
  CapturedStandardError err;
  const ClientSettings settings(path);
  EXPECT_EQ(settings.values(), RememberedValues{});
  EXPECT_EQ(settings.values().server_address, "127.0.0.1");
  EXPECT_TRUE(settings.values().notifications);
  EXPECT_EQ(err.text(), "");
  EXPECT_FALSE(QFile::exists(path));  // reading writes nothing
}

TEST_F(ClientSettingsTest, RememberedValuesAreReadBackAtTheNextStart) {
  const std::string cyrillic_name = "\xe0\xeb\xe8\xf1\xe0";  // in the code page's Cyrillic
  // The longest host name the Connect dialog takes.
  const std::string host = std::string(240, 'h') + ".chat.example";
  {
    ClientSettings settings(path);
    settings.remember(RememberedField::ServerAddress, host);
    settings.remember(RememberedField::LoginName, cyrillic_name);
    settings.remember(RememberedField::Recipient, "bob=1;[x]");
    settings.set_notifications(false);
    settings.set_time_stamps(true);
    settings.set_secure(true);
  }
  CapturedStandardError err;
  const ClientSettings next(path);
  EXPECT_EQ(next.values(),
            (RememberedValues{host, cyrillic_name, "bob=1;[x]", false, true, true}));
  EXPECT_EQ(err.text(), "");
}

TEST_F(ClientSettingsTest, DamagedOrUnreadableFileIsIgnoredWithOneLine) {
  struct Case {
    const char* what;
    std::string content;  // empty: a folder stands where the file should be
    const char* said;
  };
  const Case cases[] = {
      {"binary junk", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe", 18), "is damaged"},
      {"a field longer than the dialog takes",
       "[Fields]\nLoginName=a name far too long for the field\n", "is damaged"},
      {"an address longer than a host name",
       "[Fields]\nServerAddress=" + std::string(254, 'h') + "\n", "is damaged"},
      {"a field that is no text", "[Fields]\nRecipient=@Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\n",
       "is damaged"},
      {"a control character", "[Fields]\nServerAddress=\"127.0.0.1\\n\"\n", "is damaged"},
      {"a switch neither on nor off", "[Window]\nNotifications=maybe\n", "is damaged"},
      {"a folder in its place", "", "Settings not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (c.content.empty()) {
      QDir().mkpath(path);
    } else {
      std::ofstream(path.toStdString(), std::ios::binary) << c.content;
    }
    {
      CapturedStandardError err;
      ClientSettings settings(path);
      EXPECT_EQ(settings.values(), RememberedValues{});
      const std::string said = err.text();
      EXPECT_NE(said.find(c.said), std::string::npos) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
    if (c.content.empty()) {
      QDir(path).removeRecursively();
      continue;
    }
    // The next value remembered writes the file anew.
    {
      ClientSettings settings(path);
      settings.remember(RememberedField::LoginName, "alice");
    }
    CapturedStandardError err;
    const ClientSettings next(path);
    EXPECT_EQ(next.values().login_name, "alice");
    EXPECT_EQ(err.text(), "");
    QFile::remove(path);
  }
}

}  // namespace
}  // namespace relay::client
