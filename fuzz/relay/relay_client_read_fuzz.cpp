// Drives the relay client's logic with an arbitrary server on scripted sockets: records cut
// anywhere, several in one receive, records never closed by a NUL, failures and closes, mixed
// with the user's commands and connects. Whatever the server sends, the client must not crash,
// overrun a buffer or leak.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "relay/client/fake_client_platform.h"
#include "relay/client/relay_client.h"
#include "relay/shared/wire.h"

namespace {

using relay::client::RelayClient;
using relay::client::testing::FakeClientPlatform;

using relay::fuzzing::Input;

void connect(FakeClientPlatform& platform, RelayClient& client) {
  platform.address_answers.push_back(std::string("127.0.0.1"));
  client.connect();
  platform.socket_reports(client, relay::FD_CONNECT);
  platform.run(client);
}

void step(Input& input, FakeClientPlatform& platform, RelayClient& client) {
  switch (input.byte() % 9) {
    case 0:
    case 1:
    case 2: {  // the server sends a chunk (possibly several records, possibly cut)
      const std::size_t size = std::size_t{input.byte()} * 8 + input.byte() % 8;
      platform.server_sends(input.bytes(size));
      platform.socket_reports(client, relay::FD_READ);
      break;
    }
    case 3:  // the server closes, or the connection is reset
      if (input.byte() % 2 == 0) {
        platform.server_closes();
        platform.socket_reports(client, relay::FD_CLOSE);
      } else {
        platform.socket_reports(client, relay::FD_CLOSE, 10054);
      }
      break;
    case 4:
      platform.login_answers.push_back(input.bytes(input.byte() % 20));
      client.log_in();
      break;
    case 5:
      client.who();
      break;
    case 6: {
      std::string recipient = input.bytes(input.byte() % 20);
      std::string text = input.bytes(std::size_t{input.byte()} * 16);
      platform.message_answers.push_back(relay::client::MessageRequest{recipient, text});
      client.send_message();
      break;
    }
    case 7:
      if (input.byte() % 4 == 0) {
        client.log_out();
      } else {
        connect(platform, client);
      }
      break;
    case 8:  // the socket takes bytes again; some sends are partial or fail
      platform.send_script.push_back(static_cast<int>(input.byte()) - 16);
      platform.socket_reports(client, relay::FD_WRITE);
      break;
  }
  platform.run(client);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  FakeClientPlatform platform;
  RelayClient client(platform, 3210);
  connect(platform, client);
  while (!input.empty()) {
    step(input, platform, client);
    platform.take_boxes();
    platform.take_log();
  }
  client.shut_down();
  return 0;
}
