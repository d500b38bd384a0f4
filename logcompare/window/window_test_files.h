#pragma once
// The window tests' log files, written into a test's own temporary folder.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Writes `bytes` into the file `name` of `folder`; its path.
inline QString writeTestFile(const QTemporaryDir& folder, const QString& name,
                             const QByteArray& bytes) {
  const QString path = folder.filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}
