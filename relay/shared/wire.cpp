/*
 * Records and commands are assembled as plain byte strings. Records take their layout from
 * append_record, which build_record calls on an empty string, while commands are joined without
 * padding or any check of their arguments.
 */
#include "relay/shared/wire.h"

namespace relay {

std::string build_record(char type, std::optional<std::string_view> sender, std::string_view body) {
  std::string record;
  append_record(record, type, sender, body);
  return record;
}

void append_record(std::string& out, char type, std::optional<std::string_view> sender,
                   std::string_view body) {
  const std::size_t start = out.size();
  out.push_back(type);
  if (sender) {
    out.append(*sender);
    out.push_back(' ');
  }
  out.append(body);
  // Measured from `start`, so records already in `out` don't affect the padding. An empty sender
  // with "hi" makes 4 content bytes, padded to 7.
  out.resize(start + record_length(sender, body), '\0');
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
