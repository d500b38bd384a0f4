#include "tls_context.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform {

namespace {

// The reason of OpenSSL's latest failure, as one line.
std::string lastTlsError(const char* step) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  char text[256] = {};
  if (code != 0) ERR_error_string_n(code, text, sizeof text);
  return std::string(step) + (code != 0 ? std::string(": ") + text : std::string());
}

}  // namespace

std::string certificateFingerprint(const unsigned char* der, int length) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (EVP_Digest(der, static_cast<std::size_t>(length), digest, &size, EVP_sha256(), nullptr) != 1) {
    return {};
  }
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < size; ++i) {
    if (i > 0) text.push_back(':');
    text.push_back(HEX[digest[i] >> 4]);
    text.push_back(HEX[digest[i] & 15]);
  }
  return text;
}

bool makeSelfSignedPair(const std::string& certificateFile, const std::string& keyFile,
                        const std::string& hostName, int validFromDays, int validToDays,
                        std::string* error) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  bool made = key != nullptr && certificate != nullptr;
  if (made) {
    X509_set_version(certificate, 2);  // v3, for the name extension
    ASN1_INTEGER_set_uint64(X509_get_serialNumber(certificate),
                            static_cast<std::uint64_t>(std::time(nullptr)) << 16 |
                                static_cast<std::uint64_t>(::getpid() & 0xffff));
    X509_gmtime_adj(X509_getm_notBefore(certificate), static_cast<long>(validFromDays) * 86400);
    X509_gmtime_adj(X509_getm_notAfter(certificate), static_cast<long>(validToDays) * 86400);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(hostName.c_str()), -1, -1, 0);
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* alternative = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name,
                                                      ("DNS:" + hostName).c_str());
    made = alternative != nullptr && X509_add_ext(certificate, alternative, -1) == 1 &&
           X509_sign(certificate, key, EVP_sha256()) > 0;
    X509_EXTENSION_free(alternative);
  }
  if (made) {
    // The key is written readable by its owner alone, and never over another file's key.
    const int keyFd = ::open(keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    FILE* keyOut = keyFd >= 0 ? ::fdopen(keyFd, "w") : nullptr;
    if (keyOut == nullptr && keyFd >= 0) ::close(keyFd);
    made = keyOut != nullptr &&
           PEM_write_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (keyOut != nullptr) made = std::fclose(keyOut) == 0 && made;
    if (!made) *error = "cannot write the key " + keyFile + ": " + std::strerror(errno);
  } else {
    *error = lastTlsError("cannot make a certificate");
  }
  if (made) {
    FILE* out = std::fopen(certificateFile.c_str(), "w");
    made = out != nullptr && PEM_write_X509(out, certificate) == 1;
    if (out != nullptr) made = std::fclose(out) == 0 && made;
    if (!made) *error = "cannot write the certificate " + certificateFile;
  }
  X509_free(certificate);
  EVP_PKEY_free(key);
  return made;
}

std::unique_ptr<TlsServerContext> TlsServerContext::load(const std::string& certificateFile,
                                                         const std::string& keyFile,
                                                         std::string* error) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr) {
    *error = lastTlsError("no TLS context");
    return nullptr;
  }
  std::unique_ptr<TlsServerContext> made(new TlsServerContext(context));
  SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
  // A chat's records are short, and each costs its cipher's setting up as much as its bytes:
  // AES-128 first, the server's order deciding.
  SSL_CTX_set_ciphersuites(context,
                           "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:"
                           "TLS_CHACHA20_POLY1305_SHA256");
  SSL_CTX_set_options(context, SSL_OP_CIPHER_SERVER_PREFERENCE);
  // Nobody resumes a session here, so the tickets would only cost every handshake.
  SSL_CTX_set_num_tickets(context, 0);
  // Each connection keeps its record buffers (about 20 KiB with its session, measured): giving
  // them back while it is idle would cost an allocation and a release per record, a fifth of
  // what a relayed message costs the server.
  if (SSL_CTX_use_certificate_chain_file(context, certificateFile.c_str()) != 1) {
    *error = lastTlsError(("certificate " + certificateFile).c_str());
    return nullptr;
  }
  if (SSL_CTX_use_PrivateKey_file(context, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    *error = lastTlsError(("key " + keyFile).c_str());
    return nullptr;
  }
  if (SSL_CTX_check_private_key(context) != 1) {
    *error = lastTlsError("the key does not belong to the certificate");
    return nullptr;
  }
  unsigned char* der = nullptr;
  const int length = i2d_X509(SSL_CTX_get0_certificate(context), &der);
  if (length > 0) made->fingerprint_ = certificateFingerprint(der, length);
  OPENSSL_free(der);
  return made;
}

TlsServerContext::~TlsServerContext() {
  SSL_CTX_free(context_);
}

}  // namespace platform
