/*
 * Plays the part of the server's sockets from queued steps and records what the server does with
 * them. Steps are used up from the front of each socket's script, and bytes given to arrive are
 * received ahead of the script. A failed call leaves its code in last_error_, which successful
 * calls do not reset, so it has a meaning only right after a -1.
 */
#include "relay/server/fake_server_platform.h"

#include <algorithm>
#include <cstring>

namespace relay {

void FakeServerPlatform::script_receives(Socket socket, std::vector<Step> steps) {
  auto& script = receive_scripts_[socket];
  script.insert(script.end(), steps.begin(), steps.end());
}

void FakeServerPlatform::script_sends(Socket socket, std::vector<Step> steps) {
  auto& script = send_scripts_[socket];
  script.insert(script.end(), steps.begin(), steps.end());
}

void FakeServerPlatform::arrive(Socket socket, std::string_view bytes) {
  arrived_[socket].append(bytes.data(), bytes.size());
}

int FakeServerPlatform::receive(Socket socket, std::span<char> buffer) {
  if (auto arrived = arrived_.find(socket); arrived != arrived_.end() && !arrived->second.empty()) {
    return static_cast<int>(arrived->second.take(buffer.data(), buffer.size()));
  }
  auto& script = receive_scripts_[socket];
  if (script.empty()) {
    last_error_ = WOULD_BLOCK_ERROR;
    return -1;
  }
  // A reference, because a chunk taken in part stays at the front with its rest: "abcdef" read
  // into 4 bytes gives "abcd", and the next call "ef".
  Step& step = script.front();
  switch (step.kind) {
    case Step::Kind::Bytes: {
      // A chunk longer than the buffer is received in pieces, as a socket would give it.
      const std::size_t count = std::min(step.bytes.size(), buffer.size());
      std::memcpy(buffer.data(), step.bytes.data(), count);
      step.bytes.erase(0, count);
      if (step.bytes.empty()) script.pop_front();
      return static_cast<int>(count);
    }
    case Step::Kind::WouldBlock:
      script.pop_front();
      last_error_ = WOULD_BLOCK_ERROR;
      return -1;
    case Step::Kind::Closed:
      script.pop_front();
      return 0;
    case Step::Kind::Fail:
      // The code is read before pop_front destroys the step that `step` refers to.
      last_error_ = step.code;
      script.pop_front();
      return -1;
  }
  return -1;
}

int FakeServerPlatform::send(Socket socket, std::string_view bytes) {
  auto& script = send_scripts_[socket];
  std::size_t count = bytes.size();
  if (!script.empty()) {
    // A copy, unlike in receive, because the step is removed before it is read. One call uses it
    // up, however few bytes it takes.
    const Step step = script.front();
    script.pop_front();
    if (step.kind == Step::Kind::WouldBlock) {
      last_error_ = WOULD_BLOCK_ERROR;
      return -1;
    }
    if (step.kind == Step::Kind::Fail || step.kind == Step::Kind::Closed) {
      last_error_ = step.code;
      return -1;
    }
    // A negative count is taken as 0. With take(3), sending "hello" records "hel" and returns 3,
    // which leaves "lo" to the caller.
    count = std::min(count, static_cast<std::size_t>(std::max(step.count, 0)));
  }
  sent[socket].append(bytes.substr(0, count));
  send_calls.emplace_back(socket, std::string(bytes.substr(0, count)));
  return static_cast<int>(count);
}

void FakeServerPlatform::append_log_line(std::string_view line) {
  log.append(line);
  if (line.ends_with("\r\n")) line.remove_suffix(2);
  log_lines.emplace_back(line);
  echo_lines.emplace_back(line);
}

void FakeServerPlatform::append_chunk_line(std::string_view line, std::string_view echo_line) {
  append_log_line(line);
  if (echo_line.ends_with("\r\n")) echo_line.remove_suffix(2);
  // append_log_line has just put the full line at the back of echo_lines; replacing it there
  // leaves log and log_lines with the full line.
  echo_lines.back() = echo_line;
}

}  // namespace relay
