/*
 * Decides whether a TLS connection to a host may go on, and keeps the fingerprints the user has
 * accepted in a small text file. The file is read once, on construction, into a map; remember
 * changes that map and rewrites the whole file from it. judge_server only reads the map, so an Ask
 * verdict stores nothing: the next judgement changes only after a caller has passed the
 * fingerprint to remember.
 */
#include "relay/client/server_trust.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace relay::client {

namespace {

// Host names are no different in another case; the text typed is the key otherwise.
std::string host_key(std::string_view host) {
  // Only ASCII letters are folded, whatever the locale: "CHAT.lan" and "chat.lan" share one entry,
  // and other bytes stay as they are.
  std::string key(host);
  for (char& c : key) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return key;
}

std::string joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts) text.append(part);
  return text;
}

}  // namespace

KnownServers::KnownServers(QString path) : path_(std::move(path)) {
  QFile file(path_);
  if (!file.open(QIODevice::ReadOnly)) return;
  while (!file.atEnd()) {
    const QByteArray line = file.readLine(4096).trimmed();
    const qsizetype space = line.indexOf(' ');
    // indexOf gives -1 when there is no space, so a host without a fingerprint is dropped here.
    if (line.isEmpty() || line.startsWith('#') || space <= 0) continue;
    known_[line.left(space).toStdString()] = line.mid(space + 1).trimmed().toStdString();
  }
}

QString KnownServers::beside_settings(const QString& settings_path) {
  return QFileInfo(settings_path).dir().filePath(QStringLiteral("known_servers"));
}

std::optional<std::string> KnownServers::fingerprint(std::string_view host) const {
  const auto found = known_.find(host_key(host));
  if (found == known_.end()) return std::nullopt;
  return found->second;
}

// The map changes before the file is touched, so after a false return this object still knows the
// host, though the file does not.
bool KnownServers::remember(std::string_view host, std::string_view fingerprint) {
  known_[host_key(host)] = std::string(fingerprint);
  QDir().mkpath(QFileInfo(path_).absolutePath());
  // QSaveFile writes to a temporary file and replaces the real one only in commit, so a failed
  // write leaves the earlier list whole. commit also reports a failure of the writes below, whose
  // results are not looked at.
  QSaveFile file(path_);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write("# Servers whose own TLS certificates were trusted: host, SHA-256 fingerprint\n");
  for (const auto& [name, print] : known_) {
    file.write(QByteArray::fromStdString(name + ' ' + print + '\n'));
  }
  return file.commit();
}

TrustVerdict judge_server(std::string_view host, const platform::TlsPeer& peer,
                          const KnownServers& known) {
  using Kind = TrustVerdict::Kind;
  // Dates are judged before the stored fingerprint, so even a host the user trusted earlier is
  // refused once its certificate is out of them.
  if (peer.expired) {
    const std::string text =
        joined({"The certificate of ", host, " is out of its dates - connection refused"});
    return {Kind::Refuse, text, text};
  }
  if (peer.chainTrusted) {
    if (peer.nameMatches) {
      return {Kind::Go, joined({"Secure connection to ", host, ": certificate verified"}), {}};
    }
    const std::string text =
        joined({"The certificate offered is not for ", host, " - connection refused"});
    return {Kind::Refuse, text, text};
  }
  // Only a self-signed certificate can lead to a question; one from an unknown issuer ends here.
  if (!peer.selfSigned) {
    const std::string text = joined({"The certificate of ", host, " cannot be verified (",
                                     peer.chainProblem, ") - connection refused"});
    return {Kind::Refuse, text, text};
  }
  const std::optional<std::string> kept = known.fingerprint(host);
  if (!kept) {
    return {Kind::Ask,
            joined({"Asking whether to trust the certificate of ", host, " (SHA-256 ",
                    peer.fingerprint, ")"}),
            joined({host, " offers a certificate of its own, which no authority vouches for.\n\n"
                          "SHA-256 fingerprint:\n",
                    peer.fingerprint,
                    "\n\nCompare it with the one the server's administrator gives you. "
                    "Trust this server from now on?"})};
  }
  if (*kept == peer.fingerprint) {
    return {Kind::Go, joined({"Secure connection to ", host, ": known certificate"}), {}};
  }
  // No question is asked here. The list is read only on construction, so a line removed by hand
  // counts for the next KnownServers built on the path.
  return {Kind::Refuse,
          joined({"The certificate of ", host, " has changed - connection refused"}),
          joined({"WARNING: the certificate of ", host,
                  " has changed!\n\nKnown SHA-256 fingerprint:\n", *kept,
                  "\nOffered now:\n", peer.fingerprint,
                  "\n\nSomeone may be listening in on the connection, so it is refused. If the "
                  "server was given a new certificate, remove ",
                  host, " from ", known.path().toStdString(), "."})};
}

std::string trust_answer_line(std::string_view host, bool trusted) {
  return trusted ? joined({"Secure connection to ", host, ": certificate trusted from now on"})
                 : joined({"Certificate of ", host, " not trusted - connection refused"});
}

}  // namespace relay::client
