// The icon a desktop entry shows is the icon of its program's window: docks and menus show the
// entry's, title bars and window switchers the window's. randtest's window draws its picture
// in code, rectangle by rectangle; its entry's picture is the same rectangles in SVG.

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>

#include "tester_window.h"

namespace {

// The rectangles of an SVG of plain filled rectangles, painted on its own grid; a null image
// when the file holds anything else.
QImage paintRectangles(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  QXmlStreamReader svg(&file);
  QImage picture;
  QPainter painter;
  while (svg.readNextStartElement()) {
    const QXmlStreamAttributes attributes = svg.attributes();
    if (svg.name() == QLatin1String("svg")) {
      const QStringList box = attributes.value("viewBox").toString().split(QLatin1Char(' '));
      if (box.size() != 4) return {};
      picture = QImage(box[2].toInt(), box[3].toInt(), QImage::Format_RGB32);
      picture.fill(Qt::black);
      painter.begin(&picture);
      continue;  // into the rectangles
    }
    if (svg.name() != QLatin1String("rect") || !painter.isActive()) return {};
    painter.fillRect(attributes.value("x").toInt(), attributes.value("y").toInt(),
                     attributes.value("width").toInt(), attributes.value("height").toInt(),
                     QColor::fromString(attributes.value("fill").toString()));
    svg.skipCurrentElement();
  }
  return svg.hasError() ? QImage() : picture;
}

TEST(EntryIcons, RandtestsEntryShowsItsWindowsBarChart) {
  const QImage entry = paintRectangles(QStringLiteral(KIT_ICON_DIR "/koven-randtest.svg"));
  ASSERT_FALSE(entry.isNull()) << "the entry's icon is plain rectangles on a grid";
  randtest::TForm1 window;
  const QImage shown =
      window.windowIcon().pixmap(entry.size()).toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_EQ(shown, entry);
}

}  // namespace
