// The client's judgement of a server's certificate, and the hosts it keeps as trusted.

#include "relay/client/server_trust.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace relay::client {
namespace {

// The values only have to differ: judge_server compares fingerprints as text and does not parse
// them.
constexpr const char* kPrint = "AA:BB";
constexpr const char* kOtherPrint = "CC:DD";

// Leaves expired and chainTrusted at their defaults, which must be false for a peer made here to
// reach the self-signed part of judge_server.
platform::TlsPeer own_certificate(const char* fingerprint = kPrint) {
  platform::TlsPeer peer;
  peer.fingerprint = fingerprint;
  peer.selfSigned = true;
  peer.chainProblem = "self-signed certificate";
  return peer;
}

// With the chain trusted, name_matches alone picks between Go and the refusal for another name.
platform::TlsPeer vouched_for(bool name_matches) {
  platform::TlsPeer peer;
  peer.fingerprint = kPrint;
  peer.chainTrusted = true;
  peer.nameMatches = name_matches;
  return peer;
}

// Between them the rows reach every return of judge_server, and all share one list, which the
// judging does not change.
TEST(ServerTrust, JudgesByAuthorityNameDatesAndWhatWasTrustedBefore) {
  using Kind = TrustVerdict::Kind;
  QTemporaryDir folder;
  KnownServers known(folder.filePath(QStringLiteral("known_servers")));
  ASSERT_TRUE(known.remember("chat.lan", kPrint));
  // Carries the very fingerprint kept for chat.lan, so its row shows that the dates outweigh
  // earlier trust.
  platform::TlsPeer expired_own = own_certificate();
  expired_own.expired = true;
  platform::TlsPeer expired_vouched = vouched_for(true);
  expired_vouched.expired = true;
  // Neither trusted nor self-signed, which leads to the refusal that quotes chainProblem.
  platform::TlsPeer unknown_issuer;
  unknown_issuer.fingerprint = kPrint;
  unknown_issuer.chainProblem = "unable to get local issuer certificate";
  struct Case {
    const char* what;
    const char* host;
    platform::TlsPeer peer;
    Kind kind;
    std::string log_line;
    std::string text_holds;  // a part of the warning or question
  };
  // The host CHAT.lan finds the entry kept as chat.lan, yet its log line shows the name as it was
  // typed.
  const Case cases[] = {
      {"vouched for and named", "chat.example", vouched_for(true), Kind::Go,
       "Secure connection to chat.example: certificate verified", ""},
      {"vouched for, another name", "chat.example", vouched_for(false), Kind::Refuse,
       "The certificate offered is not for chat.example - connection refused", "not for"},
      {"vouched for, out of its dates", "chat.example", expired_vouched, Kind::Refuse,
       "The certificate of chat.example is out of its dates - connection refused", "dates"},
      {"no authority known", "chat.example", unknown_issuer, Kind::Refuse,
       "The certificate of chat.example cannot be verified (unable to get local issuer "
       "certificate) - connection refused",
       "cannot be verified"},
      {"its own, first seen", "10.0.0.7", own_certificate(), Kind::Ask,
       "Asking whether to trust the certificate of 10.0.0.7 (SHA-256 AA:BB)",
       "SHA-256 fingerprint:\nAA:BB\n"},
      {"its own, trusted before", "CHAT.lan", own_certificate(), Kind::Go,
       "Secure connection to CHAT.lan: known certificate", ""},
      {"its own, changed", "chat.lan", own_certificate(kOtherPrint), Kind::Refuse,
       "The certificate of chat.lan has changed - connection refused",
       "Known SHA-256 fingerprint:\nAA:BB\nOffered now:\nCC:DD\n"},
      {"its own, out of its dates", "chat.lan", expired_own, Kind::Refuse,
       "The certificate of chat.lan is out of its dates - connection refused", "dates"},
  };
  for (const Case& c : cases) {
    // The EXPECT checks let the loop go on after a failure, so each message has to name its row.
    SCOPED_TRACE(c.what);
    const TrustVerdict verdict = judge_server(c.host, c.peer, known);
    EXPECT_EQ(verdict.kind, c.kind);
    EXPECT_EQ(verdict.log_line, c.log_line);
    EXPECT_NE(verdict.text.find(c.text_holds), std::string::npos) << verdict.text;
  }
}

TEST(ServerTrust, KnownServersAreKeptInTheirFileAndReadBack) {
  QTemporaryDir folder;
  // Only the folder of the settings path is used, so r.conf never has to exist.
  const QString path = KnownServers::beside_settings(folder.filePath(QStringLiteral("r.conf")));
  EXPECT_EQ(path, folder.filePath(QStringLiteral("known_servers")));
  {
    // This object is gone before the next one is built, so what `again` knows can only have come
    // from the file.
    KnownServers known(path);
    EXPECT_EQ(known.fingerprint("chat.lan"), std::nullopt);
    ASSERT_TRUE(known.remember("chat.lan", kPrint));
    // The colons of an IPv6 host do no harm to the format, as a line is split at its first space.
    ASSERT_TRUE(known.remember("[::1]", kOtherPrint));
    ASSERT_TRUE(known.remember("chat.lan", kOtherPrint));  // the user's new answer holds
  }
  const KnownServers again(path);
  EXPECT_EQ(again.fingerprint("chat.lan"), kOtherPrint);
  EXPECT_EQ(again.fingerprint("[::1]"), kOtherPrint);
  EXPECT_EQ(again.fingerprint("other"), std::nullopt);
  // A file that cannot be read is no list; a line without a fingerprint is skipped.
  QFile damaged(path);
  // WriteOnly empties the file on opening, so the entries remember wrote are gone and only the two
  // lines below are read.
  ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
  damaged.write("lonely\nchat.lan AA:BB\n");
  damaged.close();
  EXPECT_EQ(KnownServers(path).fingerprint("lonely"), std::nullopt);
  EXPECT_EQ(KnownServers(path).fingerprint("chat.lan"), kPrint);
  // No file at the path is the state before the first remember: the list is simply empty.
  EXPECT_EQ(KnownServers(folder.filePath(QStringLiteral("none"))).fingerprint("chat.lan"),
            std::nullopt);
}

}  // namespace
}  // namespace relay::client
