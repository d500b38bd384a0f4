#pragma once
// A scripted stand-in for the server's sockets and window, for tests and the fuzz target.
// Receives follow a per-socket script (chunks, would-block, peer closed, failure; an exhausted
// script reads as would-block); sends follow a per-socket script too (take n bytes, would-block,
// failure; an exhausted script takes everything). Every effect is recorded.

#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/net/inbound_bytes.h"
#include "relay/server/server_platform.h"
#include "relay/shared/log_buffer.h"

namespace relay {

class FakeServerPlatform : public ServerPlatform {
 public:
  struct Step {
    enum class Kind { Bytes, WouldBlock, Closed, Fail } kind;
    std::string bytes;  // Bytes: the chunk received; for sends: unused
    int count = 0;      // sends with Kind::Bytes: how many bytes the socket takes at most
    int code = 0;       // Fail: the error code
  };
  static Step chunk(std::string bytes) { return {Step::Kind::Bytes, std::move(bytes), 0, 0}; }
  static Step take(int count) { return {Step::Kind::Bytes, {}, count, 0}; }
  static Step would_block() { return {Step::Kind::WouldBlock, {}, 0, 0}; }
  static Step closed() { return {Step::Kind::Closed, {}, 0, 0}; }
  static Step fail(int code) { return {Step::Kind::Fail, {}, 0, code}; }

  FakeServerPlatform() : reports_("KOVEN Relay Server") {}

  void script_receives(Socket socket, std::vector<Step> steps);
  // Bytes that reach the socket as the completion-based sockets take them in: receives take
  // from everything that has arrived, across arrivals, before the script's next step.
  void arrive(Socket socket, std::string_view bytes);
  void script_sends(Socket socket, std::vector<Step> steps);

  int receive(Socket socket, std::span<char> buffer) override;
  int send(Socket socket, std::string_view bytes) override;
  void shutdown_send(Socket socket) override { shutdowns.push_back(socket); }
  void close_socket(Socket socket) override { closes.push_back(socket); }
  int last_error() const override { return last_error_; }
  void schedule_send_pass(Socket) override { ++scheduled_passes; }
  void append_log_line(std::string_view line) override;
  void append_chunk_line(std::string_view line, std::string_view echo_line) override;
  ReportSink& reports() override { return reports_; }

  // The log lines without their CR LF, oldest first, and the log's bytes as Save As would write.
  std::vector<std::string> log_lines;
  // What standard output gets of the same lines.
  std::vector<std::string> echo_lines;
  LogBuffer log;
  // Bytes taken per socket, and every socket that took bytes, in the order of the calls.
  std::map<Socket, std::string> sent;
  std::vector<std::pair<Socket, std::string>> send_calls;
  std::vector<Socket> shutdowns;
  std::vector<Socket> closes;
  int scheduled_passes = 0;
  QueuedReports reports_;

 private:
  std::map<Socket, std::deque<Step>> receive_scripts_;
  std::map<Socket, platform::InboundBytes> arrived_;
  std::map<Socket, std::deque<Step>> send_scripts_;
  int last_error_ = 0;
};

}  // namespace relay
