#pragma once
// A server's TLS identity: its certificate and private key, loaded once, with the settings every
// connection shares (TLS 1.3 only, AES-128 first, no session tickets).

#include <memory>
#include <string>

struct ssl_ctx_st;

namespace platform {

class TlsServerContext {
 public:
  // Loads the PEM files; nullptr, with the reason in `error`, when they cannot be used (missing,
  // unreadable, not PEM, or a key that does not belong to the certificate).
  static std::unique_ptr<TlsServerContext> load(const std::string& certificateFile,
                                                const std::string& keyFile, std::string* error);
  ~TlsServerContext();
  TlsServerContext(const TlsServerContext&) = delete;
  TlsServerContext& operator=(const TlsServerContext&) = delete;

  ssl_ctx_st* get() const { return context_; }
  // The certificate's SHA-256 fingerprint as clients show it: "AB:CD:...", 32 bytes.
  const std::string& fingerprint() const { return fingerprint_; }

 private:
  explicit TlsServerContext(ssl_ctx_st* context) : context_(context) {}

  ssl_ctx_st* context_;
  std::string fingerprint_;
};

// Makes a self-signed certificate for `hostName` (its subject and its one DNS name) with a new
// P-256 key, valid from `validFromDays` to `validToDays` days from now, and writes both as PEM:
// the key readable by its owner only. False, with the reason in `error`, when that fails.
bool makeSelfSignedPair(const std::string& certificateFile, const std::string& keyFile,
                        const std::string& hostName, int validFromDays, int validToDays,
                        std::string* error);

// The SHA-256 fingerprint of a DER-encoded certificate, as fingerprint() gives it.
std::string certificateFingerprint(const unsigned char* der, int length);

}  // namespace platform
