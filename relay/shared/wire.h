#pragma once
// The bytes that pass between the relay client and the relay server over one TCP connection.
// Commands (client to server) are a letter and its arguments with nothing after them; server
// records are a type letter, an optional sender, a body and 1 to 4 NUL bytes of padding, so that
// every record is 3, 7, 11, 15, ... bytes long.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace relay {

inline constexpr unsigned short RELAY_PORT = 3210;
// The same protocol inside TLS 1.3.
inline constexpr unsigned short RELAY_TLS_PORT = 3211;

// Each side receives at most this many bytes per receive call.
inline constexpr std::size_t RECEIVE_SIZE = 1024;

// A login name holds at most 15 bytes; name fields on the wire are read 16 bytes wide.
inline constexpr std::size_t MAX_NAME_LENGTH = 15;
inline constexpr std::size_t NAME_FIELD_SIZE = 16;

// Command letters, compared byte for byte (a lower-case letter is no command).
inline constexpr char CMD_LOGIN = 'H';
inline constexpr char CMD_WHO = 'W';
inline constexpr char CMD_UPLOAD = 'U';
inline constexpr char CMD_GOODBYE = 'B';

// Server record types.
inline constexpr char REC_SERVER_CONNECTED = 'K';
inline constexpr char REC_LOGIN_STATUS = 'L';
inline constexpr char REC_SERVER_ERROR = 'E';
inline constexpr char REC_SERVER_INFO = 'I';
inline constexpr char REC_MESSAGE = 'D';
inline constexpr char REC_FORWARD_NOTICE = 'C';
inline constexpr char REC_CONNECTION_STATUS = 'T';

// Socket events as the relay programs' event loops number them (they arrive as
// SOCKET_EVENT_MESSAGE with the socket, the event and an error code).
inline constexpr int SOCKET_EVENT_MESSAGE = 2024;
inline constexpr int REPLY_NOTICE_MESSAGE = 2025;
inline constexpr int FD_READ = 1;
inline constexpr int FD_WRITE = 2;
inline constexpr int FD_ACCEPT = 8;
inline constexpr int FD_CONNECT = 16;
inline constexpr int FD_CLOSE = 32;

// The padded length of a record whose type, sender and body hold `content` bytes: the smallest
// length of at least content + 1 that leaves the remainder 3 when divided by 4.
constexpr std::size_t padded_length(std::size_t content) {
  return (content + 1) | 3u;
}

// One server record: the type, then (when a sender is given, even an empty one) the sender name
// and one space, then the body bytes (which may hold NULs), then the NUL padding.
std::string build_record(char type, std::optional<std::string_view> sender, std::string_view body);
// The same record appended to `out`, which keeps its memory from one record to the next.
void append_record(std::string& out, char type, std::optional<std::string_view> sender,
                   std::string_view body);
// The length of that record.
constexpr std::size_t record_length(std::optional<std::string_view> sender,
                                    std::string_view body) {
  return padded_length(1 + (sender ? sender->size() + 1 : 0) + body.size());
}

// The four client commands, each without any terminator.
std::string build_login_command(std::string_view name);  // 'H' name
std::string build_who_command();                         // 'W'
std::string build_upload_command(std::string_view recipient,
                                 std::string_view text);  // 'U' name ' ' text
std::string build_goodbye_command();                      // 'B'

}  // namespace relay
