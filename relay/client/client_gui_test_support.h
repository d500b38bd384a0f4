#pragma once
// Helpers of the client's window tests: answering a modal dialog once it is open, and reading
// the window's log, title and menu as the user sees them.

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "relay/client/client_window.h"

namespace relay::client::testing {

// Runs `answer` on the next modal dialog as soon as it is open (from inside its event loop).
inline void answer_next_dialog(std::function<void(QDialog&)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(2);
  QObject::connect(timer, &QTimer::timeout, [timer, answer = std::move(answer)] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    answer(*dialog);
  });
  timer->start();
}

// The log's lines, in order.
inline std::vector<std::string> log_lines(ClientWindow& window) {
  std::vector<std::string> lines;
  std::string_view text = window.log_view().log().text();
  while (!text.empty()) {
    const std::size_t end = text.find("\r\n");
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 2);
  }
  return lines;
}

// The File menu's items that can be chosen, by their texts.
inline std::set<std::string> enabled_items(ClientWindow& window) {
  std::set<std::string> items;
  for (MenuItem item :
       {MenuItem::Connect, MenuItem::LogIn, MenuItem::Who, MenuItem::Send, MenuItem::LogOut}) {
    if (window.action(item)->isEnabled()) items.insert(window.action(item)->text().toStdString());
  }
  if (window.save_as_action()->isEnabled())
    items.insert(window.save_as_action()->text().toStdString());
  if (window.exit_action()->isEnabled()) items.insert(window.exit_action()->text().toStdString());
  return items;
}

}  // namespace relay::client::testing
