// Drives the relay server's core with arbitrary events on scripted sockets: accepts, readable
// events with arbitrary chunks (also longer than one receive, would-block, peer closed, failures),
// peer closes, send passes and writable events with partial, blocked and failing sends, and
// shut-down. After every event the core's table and queues must still hold together.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "relay/server/fake_server_platform.h"
#include "relay/server/server_core.h"
#include "relay/shared/text_helpers.h"
#include "relay/shared/wire.h"

namespace {

using relay::FakeServerPlatform;

using relay::fuzzing::Input;

void check(bool condition) {
  if (!condition) __builtin_trap();
}

void check_consistency(const relay::ServerCore& core, const FakeServerPlatform& platform,
                       std::size_t total_limit) {
  std::size_t unsent = 0;
  for (const relay::ConnectionRecord& a : core.connections()) {
    const std::vector<std::string_view> records = a.outgoing.records();
    for (std::string_view record : records) {
      check(record.size() % 4 == 3);
      check(record.back() == '\0');
    }
    check(records.empty() == a.outgoing.empty());
    check(records.empty() || a.outgoing.sent_of_first() < records.front().size());
    check(!a.over_limit || a.outgoing.empty());
    unsent += a.outgoing.unsent_size();
    check(a.login_name.size() <= relay::MAX_NAME_LENGTH);
    check(a.logged_in == (a.login_name.empty() ? 0 : 1));
    if (a.login_name.empty()) continue;
    for (const relay::ConnectionRecord& b : core.connections()) {
      check(&a == &b || relay::compare_folded(a.login_name, b.login_name) != 0);
    }
  }
  check(unsent == core.total_unsent() && unsent <= total_limit);
  check(core.build_user_list().size() <= relay::USER_LIST_LIMIT);
  const std::string_view log = platform.log.text();
  check(log.empty() || log.ends_with("\r\n"));
}

FakeServerPlatform::Step next_receive(Input& input) {
  const std::uint8_t kind = input.byte();
  switch (kind % 8) {
    case 0:
      return FakeServerPlatform::would_block();
    case 1:
      return FakeServerPlatform::closed();
    case 2:
      return FakeServerPlatform::fail(10054);
    case 3:  // longer than one receive
      return FakeServerPlatform::chunk(
          std::string(1000 + input.byte() * 4u, static_cast<char>(kind)) +
          input.bytes(input.byte() % 32));
    default:
      return FakeServerPlatform::chunk(input.bytes(input.byte() % 64 + 1));
  }
}

FakeServerPlatform::Step next_send(Input& input) {
  const std::uint8_t kind = input.byte();
  switch (kind % 4) {
    case 0:
      return FakeServerPlatform::would_block();
    case 1:
      return FakeServerPlatform::fail(10053);
    default:
      return FakeServerPlatform::take(input.byte() % 24);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  FakeServerPlatform platform;
  // A small bound on the bytes of all queues, so that closing the largest ones is reached too.
  const std::size_t total_limit = 256u + input.byte() * 256u;
  relay::ServerCore core(platform, total_limit);

  while (!input.empty()) {
    const std::uint8_t op = input.byte();
    const relay::Socket socket = 10 + input.byte() % 6;
    relay::ConnectionRecord* connection = core.find_by_socket(socket);
    switch (op % 8) {
      case 0:
        if (connection == nullptr) core.handle_accept(socket, relay::PeerAddress{});
        break;
      case 1:
      case 2: {
        std::vector<FakeServerPlatform::Step> steps;
        for (int n = input.byte() % 4 + 1; n > 0; --n) steps.push_back(next_receive(input));
        platform.script_receives(socket, std::move(steps));
        if (connection != nullptr) core.handle_read(*connection);
        break;
      }
      case 3:
        core.run_send_pass();
        break;
      case 4:
        platform.script_sends(socket, {next_send(input)});
        break;
      case 5:
        if (connection != nullptr) core.handle_close(*connection);
        break;
      case 6:
        if (connection != nullptr) core.handle_writable(*connection);
        break;
      case 7: {  // an upload that runs past the read budget, then more commands
        std::string flood = "U" + input.bytes(input.byte() % 20);
        flood.resize(relay::READ_BUDGET + input.byte() * 8u, static_cast<char>(input.byte()));
        platform.script_receives(socket, {FakeServerPlatform::chunk(flood + input.bytes(8))});
        if (connection != nullptr) core.handle_read(*connection);
        break;
      }
    }
    check_consistency(core, platform, total_limit);
  }
  for (int pass = 0; pass < 4; ++pass) core.run_send_pass();
  check_consistency(core, platform, total_limit);
  core.shut_down();
  check(core.connections().empty() && !core.has_sendable());
  return 0;
}
