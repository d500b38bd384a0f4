#include "relay/shared/wire.h"

namespace relay {

std::string build_record(char type, std::optional<std::string_view> sender, std::string_view body) {
  std::string record(1, type);
  if (sender) {
    record.append(*sender);
    record.push_back(' ');
  }
  record.append(body);
  record.resize(padded_length(record.size()), '\0');
  return record;
}

std::string build_login_command(std::string_view name) {
  std::string command(1, CMD_LOGIN);
  command.append(name);
  return command;
}

std::string build_who_command() {
  return std::string(1, CMD_WHO);
}

std::string build_upload_command(std::string_view recipient, std::string_view text) {
  std::string command(1, CMD_UPLOAD);
  command.append(recipient);
  command.push_back(' ');
  command.append(text);
  return command;
}

std::string build_goodbye_command() {
  return std::string(1, CMD_GOODBYE);
}

}  // namespace relay
