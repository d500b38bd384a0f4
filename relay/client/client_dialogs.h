#pragma once
// The client's three modal dialogs: Connect (server address), Login (login name) and Send
// Message (recipient and text). Each opens afresh over the owner's client area; OK (or Enter)
// hands over what was entered, cut to the dialog's limits; Cancel, Escape and the close box hand
// over nothing. Texts come back as the kit's single-byte text; line breaks as CR LF. No field
// holds more than is handed over: typing stops at a field's limit, a paste inserts what fits.

#include <optional>
#include <string>
#include <string_view>

#include "relay/client/client_platform.h"

class QString;
class QWidget;

namespace relay::client {

// The login name and the recipient hold this many characters.
inline constexpr int NAME_TEXT_LIMIT = 14;
// The server address: a dotted IPv4 address (15 characters) or a host name of up to 253.
inline constexpr int SERVER_ADDRESS_LIMIT = 253;
inline constexpr int MESSAGE_TEXT_LIMIT = 4094;
// The message text tells how many characters are left once fewer than this many are.
inline constexpr int MESSAGE_LEFT_SHOWN_BELOW = 300;

// A field's text as the kit's single-byte text, cut to `limit` bytes.
std::string field_bytes(const QString& text, int limit);

// Each opens holding `proposed`. With `secure`, Connect also offers "Secure connection (TLS)",
// opening as *secure and handing the choice back there when confirmed.
std::optional<std::string> ask_server_address(QWidget* owner,
                                              std::string_view proposed = "127.0.0.1",
                                              bool* secure = nullptr);
std::optional<std::string> ask_login_name(QWidget* owner, std::string_view proposed = {});
// Opens holding `draft` (line breaks as CR LF).
std::optional<MessageRequest> ask_message(QWidget* owner, const MessageRequest& draft = {});

}  // namespace relay::client
