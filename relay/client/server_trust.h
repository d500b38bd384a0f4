#pragma once
// Whether the client goes on with a server whose TLS certificate it has just seen. A certificate
// an authority of the system vouches for must be for the host typed and within its dates. One
// the server made for itself has no authority behind it: the first time, the user is shown its
// fingerprint and asked; the answer is kept per host, and later the same certificate is taken
// without a word while a different one is refused with both fingerprints named, as a changed
// host key is refused by secure shells.

#include <QString>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/net/tls_sockets.h"

namespace relay::client {

// The hosts whose own certificates the user trusted, one "host fingerprint" line each.
class KnownServers {
 public:
  // Reads `path` at once; a file that cannot be read leaves the list empty.
  explicit KnownServers(QString path);
  // known_servers beside the settings file at `settings_path`.
  static QString beside_settings(const QString& settings_path);

  std::optional<std::string> fingerprint(std::string_view host) const;
  // Kept and written at once; false when the file could not be written.
  bool remember(std::string_view host, std::string_view fingerprint);
  const QString& path() const { return path_; }

 private:
  QString path_;
  std::map<std::string, std::string, std::less<>> known_;
};

struct TrustVerdict {
  enum class Kind { Go, Refuse, Ask };
  Kind kind;
  std::string log_line;  // what the log says of it
  std::string text;      // Refuse: the warning; Ask: the question
};

TrustVerdict judge_server(std::string_view host, const platform::TlsPeer& peer,
                          const KnownServers& known);

// The log line once the user has answered the question of judge_server.
std::string trust_answer_line(std::string_view host, bool trusted);

}  // namespace relay::client
