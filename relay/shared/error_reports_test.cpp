/*
 * Checks the error-text lookup, the two box builders and the bounded queue that holds their boxes.
 * The queue tests play the window's part: they post through the free functions, then take the
 * boxes and compare whole WarningBox values, so caption, text and order are checked together. No
 * event loop is needed, since posting only stores a box and calls on_posted, which is a plain
 * counter here.
 */
#include "relay/shared/error_reports.h"

#include <gtest/gtest.h>

namespace relay {
namespace {

TEST(RelayReports, ErrorTextForCode) {
  struct Case {
    int code;
    std::string_view expected;
  };
  // Codes 0 and 10000 share one text. 10001 and 10072 lie in the table's range but have no entry,
  // while 5 and -1 lie below it, so both ways to the unknown text are covered.
  const Case cases[] = {
      {0, "[0] No Error"},
      {10000, "[0] No Error"},
      {10004, "WSAEINTR: Interrupted system call"},
      {10035, "WSAEWOULDBLOCK: Operation would block"},
      {10048, "WSAEADDRINUSE: Address already in use"},
      {10071, "WSAEREMOTE: Too many levels of remote in path"},
      {10093, "WSANOTINITIALISED: Successful WSASTARTUP not yet performed"},
      {11004, "WSANO_DATA: Valid name, no data record of requested type"},
      {10001, "*** Unknown error ***"},
      {10072, "*** Unknown error ***"},
      {5, "*** Unknown error ***"},
      {-1, "*** Unknown error ***"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_text_for_code(c.code), c.expected) << c.code;
}

TEST(RelayReports, EveryTableEntryStartsWithItsSymbolAndFitsTheTextBuffer) {
  int found = 0;
  // The scan starts above 10000, so the entry for 10000 is not met and is added by hand at the
  // end: 50 found plus 1 makes 51.
  for (int code = 10001; code <= 11010; ++code) {
    const std::string_view text = error_text_for_code(code);
    if (text == "*** Unknown error ***") continue;
    ++found;
    EXPECT_EQ(text.substr(0, 3), "WSA") << code;
    EXPECT_LE(text.size(), 127u) << code;
  }
  EXPECT_EQ(found + 1, 51);  // and 10000 for code 0
}

TEST(RelayReports, SocketErrorBoxesWaitInTheSinkUntilTaken) {
  QueuedReports reports("KOVEN Relay Server");
  int notices = 0;
  reports.on_posted = [&notices] { ++notices; };

  report_socket_error(reports, "Listen", 10022);
  // Code 0 is not filtered out: it still gives a box, worded with the "No Error" text.
  report_socket_error(reports, "Invalid host address", 0);
  show_warning(reports, "Failed initListen", "KOVEN Relay Server");

  EXPECT_EQ(notices, 3);
  EXPECT_TRUE(reports.has_pending());
  const std::vector<WarningBox> expected = {
      {"KOVEN Relay Server - Winsock error", "Listen failed: 10022: WSAEINVAL: Invalid argument"},
      {"KOVEN Relay Server - Winsock error", "Invalid host address failed: 0: [0] No Error"},
      {"KOVEN Relay Server", "Failed initListen"},
  };
  EXPECT_EQ(reports.take_pending(), expected);
  EXPECT_FALSE(reports.has_pending());
}

TEST(RelayReports, BoxesBeyondTheBoundAreCountedNotKept) {
  QueuedReports reports("KOVEN Relay Server");
  // 125 boxes are posted without a take in between: 100 are kept and 25 only counted.
  for (std::size_t i = 0; i < QueuedReports::MAX_PENDING + 25; ++i) {
    report_socket_error(reports, "wsaAsyncEventErr:  32", 10054);
  }
  EXPECT_EQ(reports.take_pending().size(), QueuedReports::MAX_PENDING);
  EXPECT_EQ(reports.take_dropped_count(), 25u);
  // Reading the count also resets it, so a second call gives 0.
  EXPECT_EQ(reports.take_dropped_count(), 0u);
  show_warning(reports, "Failed initListen", "KOVEN Relay Server");  // room again once taken
  EXPECT_EQ(reports.take_pending().size(), 1u);
}

TEST(RelayReports, CaptionTakesAtMost49TitleBytes) {
  // Of 60 title bytes 11 are cut; the suffix does not count towards the 49.
  const std::string title(60, 'x');
  EXPECT_EQ(make_socket_error_box(title, "Bind", 10048).caption,
            std::string(49, 'x') + " - Winsock error");
}

}  // namespace
}  // namespace relay
