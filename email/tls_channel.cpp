/*
 * Runs a TLS client session over a socket that somebody else opened and still owns. Create builds
 * the context, the trust store, the session and the host check, and returns null with an error
 * text if a step fails. Handshake has to finish before Write and Read carry data. Each operation
 * makes one attempt and reports an Io value; on WantRead or WantWrite the caller waits for the
 * socket and calls again. Outcome turns OpenSSL's results into those values, and depends on the
 * error queue being cleared before each operation.
 */
#include "email/tls_channel.h"

#include <arpa/inet.h>
#include <errno.h>
#include <sys/socket.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <cstdint>

namespace orvo::email {
namespace {

std::string OpenSslError(const char* what) {
  std::string text = what;
  // Takes the oldest queued error, usually closest to the cause; the rest are dropped below so
  // they cannot colour a later call.
  const unsigned long code = ERR_get_error();
  if (code != 0) {
    char reason[256];
    ERR_error_string_n(code, reason, sizeof reason);
    text += ": ";
    text += reason;
  }
  ERR_clear_error();
  return text;
}

bool IsIpLiteral(const std::string& host) {
  // Sixteen bytes hold an IPv6 address, the larger of the two forms; the parsed value itself is
  // not used.
  unsigned char address[16];
  return inet_pton(AF_INET, host.c_str(), address) == 1 ||
         inet_pton(AF_INET6, host.c_str(), address) == 1;
}

// A socket BIO that writes with send(MSG_NOSIGNAL): OpenSSL's own socket BIO writes with
// write(), which raises SIGPIPE when the peer has reset the connection.
int NoSignalWrite(BIO* bio, const char* bytes, int length) {
  // A retry flag left from an earlier call would make a real failure look like a reason to wait.
  BIO_clear_retry_flags(bio);
  const ssize_t sent = ::send(static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))),
                              bytes, static_cast<std::size_t>(length), MSG_NOSIGNAL);
  if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    // SSL_get_error reports WANT_WRITE only when this flag is set; without it a full send buffer
    // would end the session as failed.
    BIO_set_retry_write(bio);
  }
  return static_cast<int>(sent);
}

int NoSignalRead(BIO* bio, char* buffer, int length) {
  BIO_clear_retry_flags(bio);
  const ssize_t got = ::recv(static_cast<int>(reinterpret_cast<std::intptr_t>(BIO_get_data(bio))),
                             buffer, static_cast<std::size_t>(length), 0);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    BIO_set_retry_read(bio);
  }
  return static_cast<int>(got);
}

long NoSignalControl(BIO*, int command, long, void*) {
  // OpenSSL flushes its BIO during the handshake and takes 0 as failure. Nothing is buffered here,
  // so there is nothing to do but report success.
  return command == BIO_CTRL_FLUSH ? 1 : 0;
}

int NoSignalCreate(BIO* bio) {
  // OpenSSL refuses to read or write through a BIO that is not marked as initialised.
  BIO_set_init(bio, 1);
  return 1;
}

const BIO_METHOD* NoSignalSocketMethod() {
  // Built once on first use and shared by all sessions for the life of the process. If creation
  // fails, the null is kept and Create fails each time.
  static BIO_METHOD* method = [] {
    BIO_METHOD* made = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "mail socket");
    if (made != nullptr) {
      BIO_meth_set_write(made, NoSignalWrite);
      BIO_meth_set_read(made, NoSignalRead);
      BIO_meth_set_ctrl(made, NoSignalControl);
      BIO_meth_set_create(made, NoSignalCreate);
    }
    return made;
  }();
  return method;
}

}  // namespace

struct CTlsChannel::State {
  // Both pointers may still be null when Create gives up half way. Freeing the session also frees
  // its BIO, but not the descriptor, as the BIO method has no destroy callback.
  ~State() {
    if (ssl != nullptr) SSL_free(ssl);
    if (context != nullptr) SSL_CTX_free(context);
  }
  SSL_CTX* context = nullptr;
  SSL* ssl = nullptr;
};

CTlsChannel::CTlsChannel(std::unique_ptr<State> state) : m_state(std::move(state)) {}
CTlsChannel::~CTlsChannel() = default;

std::unique_ptr<CTlsChannel> CTlsChannel::Create(int fd, const std::string& host,
                                                 const std::string& caFile, std::string* error) {
  auto state = std::make_unique<State>();
  state->context = SSL_CTX_new(TLS_client_method());
  if (state->context == nullptr) {
    *error = OpenSslError("TLS context");
    return nullptr;
  }
  SSL_CTX_set_min_proto_version(state->context, TLS1_2_VERSION);
  // Makes the handshake itself fail when the server's certificate does not verify, so no data is
  // exchanged with such a server.
  SSL_CTX_set_verify(state->context, SSL_VERIFY_PEER, nullptr);
  // A given `caFile` is used instead of the system's default trust store, not in addition to it.
  const int trusted = caFile.empty()
                          ? SSL_CTX_set_default_verify_paths(state->context)
                          : SSL_CTX_load_verify_locations(state->context, caFile.c_str(), nullptr);
  if (trusted != 1) {
    *error = OpenSslError("TLS trust store");
    return nullptr;
  }
  state->ssl = SSL_new(state->context);
  BIO* bio = NoSignalSocketMethod() != nullptr ? BIO_new(NoSignalSocketMethod()) : nullptr;
  if (state->ssl == nullptr || bio == nullptr) {
    // Until SSL_set_bio the BIO belongs to this function, so it must be freed by hand on this
    // path.
    if (bio != nullptr) BIO_free(bio);
    *error = OpenSslError("TLS session");
    return nullptr;
  }
  BIO_set_data(bio, reinterpret_cast<void*>(static_cast<std::intptr_t>(fd)));
  SSL_set_bio(state->ssl, bio, bio);  // the session owns the BIO
  // A write may finish with only part of the data, which SendAll handles by continuing at the
  // first unsent byte. A repeated write may also pass the same data at another address.
  SSL_set_mode(state->ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // The certificate must name the host that was dialled.
  X509_VERIFY_PARAM* verify = SSL_get0_param(state->ssl);
  // An address is matched against the addresses in the certificate. A name needs two calls: one
  // tells the server which host is wanted, the other sets the name the certificate must match.
  const bool named = IsIpLiteral(host)
                         ? X509_VERIFY_PARAM_set1_ip_asc(verify, host.c_str()) == 1
                         : (SSL_set_tlsext_host_name(state->ssl, host.c_str()) == 1 &&
                            SSL_set1_host(state->ssl, host.c_str()) == 1);
  if (!named) {
    *error = OpenSslError("TLS host name");
    return nullptr;
  }
  // The session must know it is the client before SSL_do_handshake can run.
  SSL_set_connect_state(state->ssl);
  return std::unique_ptr<CTlsChannel>(new CTlsChannel(std::move(state)));
}

// Sorts one OpenSSL result into an Io value. `moved` is written only on success and may be null;
// Write and Read come here only after a failure, with result 0.
CTlsChannel::Io CTlsChannel::Outcome(int result, std::size_t* moved, std::size_t count) {
  if (result > 0) {
    if (moved != nullptr) *moved = count;
    return Io::Done;
  }
  switch (SSL_get_error(m_state->ssl, result)) {
    case SSL_ERROR_WANT_READ:
      return Io::WantRead;
    case SSL_ERROR_WANT_WRITE:
      return Io::WantWrite;
    // The peer ended the session with a TLS close message. A connection that just drops lands in
    // the default branch instead.
    case SSL_ERROR_ZERO_RETURN:
      return Io::Closed;
    default: {
      // A rejected certificate gives the more useful message, so it is looked at before the
      // general error queue.
      const long verify = SSL_get_verify_result(m_state->ssl);
      m_error = verify != X509_V_OK
                    ? std::string("certificate not trusted: ") +
                          X509_verify_cert_error_string(verify)
                    : OpenSslError("TLS");
      ERR_clear_error();
      return Io::Failed;
    }
  }
}

CTlsChannel::Io CTlsChannel::Handshake() {
  // SSL_get_error also looks at this thread's error queue, so an old entry could turn a plain
  // WANT_READ into a failure.
  ERR_clear_error();
  return Outcome(SSL_do_handshake(m_state->ssl), nullptr, 0);
}

CTlsChannel::Io CTlsChannel::Write(const char* bytes, std::size_t length, std::size_t* moved) {
  ERR_clear_error();
  std::size_t written = 0;
  if (SSL_write_ex(m_state->ssl, bytes, length, &written) == 1) {
    *moved = written;
    return Io::Done;
  }
  return Outcome(0, moved, 0);
}

CTlsChannel::Io CTlsChannel::Read(char* buffer, std::size_t length, std::size_t* moved) {
  ERR_clear_error();
  std::size_t read = 0;
  const int result = SSL_read_ex(m_state->ssl, buffer, length, &read);
  if (result == 1) {
    *moved = read;
    return Io::Done;
  }
  return Outcome(0, moved, 0);
}

// Counts bytes already decrypted but not yet read. Waiting on the socket cannot reveal them, as
// they have left the kernel's buffer.
bool CTlsChannel::HasPending() const { return SSL_pending(m_state->ssl) > 0; }

void CTlsChannel::Shutdown() {
  ERR_clear_error();
  // One attempt to send the closing message, without waiting for the peer's answer; the result is
  // ignored and any error it queued is cleared.
  SSL_shutdown(m_state->ssl);
  ERR_clear_error();
}

}  // namespace orvo::email
