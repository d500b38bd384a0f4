#include "file_name.h"

#include <gtest/gtest.h>

#include <QUrl>
#include <string>

namespace logcompare {
namespace {

TEST(LogcompareFileName, NamesKeepTheirOwnBytes) {
  const struct {
    std::string bytes;
    QString shown;
  } cases[] = {
      {"/var/log/syslog.2.gz", QStringLiteral("/var/log/syslog.2.gz")},
      {"\xD0\xBB\xD0\xBE\xD0\xB3.log", QString::fromUtf8("\xD0\xBB\xD0\xBE\xD0\xB3.log")},
      // Windows-1251: shown in the kit's single-byte mapping.
      {"/tmp/\xEB\xEE\xE3.log", QString::fromUtf8("/tmp/\xD0\xBB\xD0\xBE\xD0\xB3.log")},
      // A UTF-8 character cut short, and an encoded surrogate, which UTF-8 forbids.
      {"a\xD0.log", QString::fromUtf8("a\xD0\xA0.log")},
      {"\xED\xA0\x80", QString::fromUtf8("\xD0\xBD\xC2\xA0\xD0\x82")},
      {"\xF0\x9F\x98\x80 ok", QString::fromUtf8("\xF0\x9F\x98\x80 ok")},
  };
  for (const auto& c : cases) {
    const QString name = FileNameFromBytes(c.bytes);
    EXPECT_EQ(FileNameBytes(name), c.bytes) << c.bytes;
    EXPECT_EQ(ShownFileName(name), c.shown) << c.bytes;
    // A drop names the file by a URL, whose path escapes every byte that is not ASCII.
    const std::string absolute = c.bytes[0] == '/' ? c.bytes : "/" + c.bytes;
    const QUrl url = QUrl::fromEncoded(
        "file://" + QByteArray::fromStdString(absolute).toPercentEncoding("/"));
    EXPECT_EQ(FileNameBytes(FileNameFromUrl(url)), absolute) << c.bytes;
  }
}

}  // namespace
}  // namespace logcompare
