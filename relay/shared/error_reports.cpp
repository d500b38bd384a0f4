/*
 * Turns socket error codes and plain warnings into caption and text pairs, and queues them until a
 * window is ready to show them. The two reporting functions build a box and post it to a
 * ReportSink; QueuedReports keeps it and calls on_posted, and its owner later collects the boxes
 * with take_pending. The queue is bounded: boxes beyond the limit are only counted, and
 * take_dropped_count hands over that number.
 */
#include "relay/shared/error_reports.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace relay {

namespace {

// The texts view string literals, so they stay valid for the whole run and can be returned without
// a copy.
struct ErrorText {
  int number;
  std::string_view text;
};

// Number 10000 stands for code 0.
constexpr std::array<ErrorText, 51> ERROR_TEXTS{{
    {10000, "[0] No Error"},
    {10004, "WSAEINTR: Interrupted system call"},
    {10009, "WSAEBADF: Bad file number"},
    {10013, "WSACCESS: Permission denied"},
    {10014, "WSAEFAULT: Bad address"},
    {10022, "WSAEINVAL: Invalid argument"},
    {10024, "WSAEMFILE: Too many open files"},
    {10035, "WSAEWOULDBLOCK: Operation would block"},
    {10036, "WSAEINPROGRESS: Operation now in progress"},
    {10037, "WSAEALREADY: Operation already in progress"},
    {10038, "WSAENOTSOCK: Socket operation on non-socket"},
    {10039, "WSAEDESTADDRREQ: Destination address required"},
    {10040, "WSAEMSGSIZE: Message too long"},
    {10041, "WSAEPROTOTYPE: Protocol wrong type for socket"},
    {10042, "WSAENOPROTOOPT: Bad protocol option"},
    {10043, "WSAEPROTONOSUPPORT: Protocol not supported"},
    {10044, "WSAESOCKTNOSUPPORT: Socket type not supported"},
    {10045, "WSAEOPNOTSUPP: Operation not supported on socket"},
    {10046, "WSAEPFNNOSUPPORT: Protocol family not supported"},
    {10047, "WSAEAFNNOSUPPORT: Address family not supported by protocol family"},
    {10048, "WSAEADDRINUSE: Address already in use"},
    {10049, "WSAEADDRNOTAVAIL: Can't assign requested address"},
    {10050, "WSAENETDOWN: Network is down"},
    {10051, "WSAENETUNREACH: Network is unreachable"},
    {10052, "WSAENETRESET: Net dropped connection or reset"},
    {10053, "WSAECONNABORTED: Software caused connection abort"},
    {10054, "WSAECONNRESET: Connection reset by peer"},
    {10055, "WSAENOBUFS: No buffer space available"},
    {10056, "WSAEISCONN: Socket is already connected"},
    {10057, "WSAENOTCONN: Socket is not connected"},
    {10058, "WSAESHUTDOWN: Can't send after socket shutdown"},
    {10059, "WSAETOOMANYREFS: Too many references, can't splice"},
    {10060, "WSAETIMEDOUT: Connection timed out"},
    {10061, "WSAECONNREFUSED: Connection refused"},
    {10062, "WSAELOOP: Too many levels of symbolic links"},
    {10063, "WSAENAMETOOLONG: File name too long"},
    {10064, "WSAEHOSTDOWN: Host is down"},
    {10065, "WSAEHOSTUNREACH: No Route to Host"},
    {10066, "WSAENOTEMPTY: Directory not empty"},
    {10067, "WSAEPROCLIM: Too many processes"},
    {10068, "WSAEUSERS: Too many users"},
    {10069, "WSAEDQUOT: Disc Quota Exceeded"},
    {10070, "WSAESTALE: Stale NFS file handle"},
    {10071, "WSAEREMOTE: Too many levels of remote in path"},
    {10091, "WSASYSNOTREADY: Network SubSystem is unavailable"},
    {10092, "WSAVERNOTSUPPORTED: WINSOCK DLL Version out of range"},
    {10093, "WSANOTINITIALISED: Successful WSASTARTUP not yet performed"},
    {11001, "WSAHOST_NOT_FOUND: Host not found"},
    {11002, "WSATRY_AGAIN: Non-Authoritative Host not found"},
    {11003, "WSANO_RECOVERY: Non-Recoverable errors: FORMERR, REFUSED, NOTIMP"},
    {11004, "WSANO_DATA: Valid name, no data record of requested type"},
}};

// Stands in for codes the table doesn't list, so a box always has some text after the number.
constexpr std::string_view UNKNOWN_ERROR_TEXT = "*** Unknown error ***";

// The window title is read into 50 bytes for the caption.
constexpr std::size_t TITLE_LIMIT = 49;

}  // namespace

// A box that finds the queue full is dropped without calling on_posted; the boxes ahead of it have
// made that call already.
void QueuedReports::post_warning(WarningBox box) {
  if (pending_.size() >= MAX_PENDING) {
    ++dropped_;
    return;
  }
  pending_.push_back(std::move(box));
  // Called after the box is stored, so a callback that collects at once finds it.
  if (on_posted) on_posted();
}

// Leaves an empty queue behind before the caller shows anything. Boxes posted while it goes
// through the result land in the new queue, so they neither disturb its loop nor get lost.
std::vector<WarningBox> QueuedReports::take_pending() {
  return std::exchange(pending_, {});
}

// Starts the count again from 0, so each dropped box is told of once.
std::uint64_t QueuedReports::take_dropped_count() {
  return std::exchange(dropped_, 0);
}

std::string_view error_text_for_code(int code) {
  // Code 0 is looked up as 10000 and gives "[0] No Error". Anything else below 10000, such as 98
  // or a negative number, is unknown without a search.
  const int number = code == 0 ? 10000 : code;
  if (number < 10000) return UNKNOWN_ERROR_TEXT;
  // A search from the front, so the table's order doesn't matter to the result; a gap such as
  // 10100 ends as unknown.
  const auto found =
      std::find_if(ERROR_TEXTS.begin(), ERROR_TEXTS.end(),
                   [number](const ErrorText& entry) { return entry.number == number; });
  return found == ERROR_TEXTS.end() ? UNKNOWN_ERROR_TEXT : found->text;
}

// With label "Bind" and code 10048 the text is "Bind failed: 10048: WSAEADDRINUSE: Address already
// in use". The number shown is the code as given, so 0 prints as 0, not 10000.
WarningBox make_socket_error_box(std::string_view window_title, std::string_view label, int code) {
  WarningBox box;
  // A shorter title passes whole. A longer one is cut to 49 bytes before the suffix is added, so
  // the suffix is never lost.
  box.caption = std::string(window_title.substr(0, TITLE_LIMIT)) + " - Winsock error";
  box.text = std::string(label) + " failed: " + std::to_string(code) + ": " +
             std::string(error_text_for_code(code));
  return box;
}

// The caption comes from the sink's own title, so callers supply only the label and the code.
void report_socket_error(ReportSink& sink, std::string_view label, int code) {
  sink.post_warning(make_socket_error_box(sink.window_title(), label, code));
}

// The parameters put the text first but WarningBox takes the caption first. Both are strings, so
// the compiler would not notice a swap.
void show_warning(ReportSink& sink, std::string_view text, std::string_view caption) {
  sink.post_warning(WarningBox{std::string(caption), std::string(text)});
}

}  // namespace relay
