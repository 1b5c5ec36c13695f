/*
 * Thin wrappers over the POSIX socket calls that turn errno into return values or an error
 * argument. A client opens a socket, makes it non-blocking, starts ConnectTo, polls with
 * PollConnectProgress and then reads the outcome from PendingSocketError; a server binds, listens
 * and accepts. Endpoints stay in host byte order outside and are swapped only at the system
 * boundary. Results are written to the caller's objects only on success, and error arguments only
 * on failure.
 */
#include "os/socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace qor::os {

namespace {

// Must run directly after the failing call, before anything else can change errno. The EIO
// fallback keeps a failure from looking like the 0 of success.
int Failure() { return errno != 0 ? errno : EIO; }

sockaddr_in ToSockaddr(Ipv4Endpoint endpoint) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(endpoint.port);
  address.sin_addr.s_addr = htonl(endpoint.address);
  return address;
}

Ipv4Endpoint FromSockaddr(const sockaddr_in& address) {
  return Ipv4Endpoint{ntohl(address.sin_addr.s_addr), ntohs(address.sin_port)};
}

}  // namespace

Socket& Socket::operator=(Socket&& other) noexcept {
  // Without this test, a self-move would close the descriptor and lose it. Otherwise the old
  // descriptor is closed before the new one is taken over, and the source is left at -1 so that
  // only one object closes it.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

void Socket::Close() {
  if (fd_ >= 0) ::close(fd_);
  // Resetting to -1 makes a second Close, or the destructor after it, do nothing.
  fd_ = -1;
}

bool IsSocketNotYet(int code) {
  return code == EAGAIN || code == EWOULDBLOCK || code == EINPROGRESS || code == EINTR;
}

int OpenSocket(SocketKind kind, Socket* socket) {
  const int type = kind == SocketKind::kStream ? SOCK_STREAM : SOCK_DGRAM;
  const int fd = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  if (fd < 0) return Failure();
  *socket = Socket(fd);
  return 0;
}

int SetNonBlocking(const Socket& socket) {
  // The current flags are read first so that adding O_NONBLOCK keeps the others.
  const int flags = ::fcntl(socket.fd(), F_GETFL, 0);
  if (flags < 0 || ::fcntl(socket.fd(), F_SETFL, flags | O_NONBLOCK) < 0) return Failure();
  return 0;
}

int SetSocketOption(const Socket& socket, SocketOption option, int value) {
  // These defaults already describe kReuseAddress, so its case only breaks; kNoDelay alone also
  // needs another level, as it belongs to TCP.
  int level = SOL_SOCKET;
  int name = SO_REUSEADDR;
  switch (option) {
    case SocketOption::kReuseAddress: break;
    case SocketOption::kNoDelay: level = IPPROTO_TCP; name = TCP_NODELAY; break;
    case SocketOption::kKeepAlive: name = SO_KEEPALIVE; break;
    case SocketOption::kBroadcast: name = SO_BROADCAST; break;
  }
  if (::setsockopt(socket.fd(), level, name, &value, sizeof(value)) < 0) return Failure();
  return 0;
}

int BindSocket(const Socket& socket, Ipv4Endpoint local) {
  const sockaddr_in address = ToSockaddr(local);
  if (::bind(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0) return Failure();
  return 0;
}

int ListenOn(const Socket& socket, int backlog) {
  if (::listen(socket.fd(), backlog) < 0) return Failure();
  return 0;
}

int LocalEndpoint(const Socket& socket, Ipv4Endpoint* local) {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  if (::getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&address), &length) < 0) return Failure();
  *local = FromSockaddr(address);
  return 0;
}

int AcceptConnection(const Socket& listener, Socket* accepted) {
  // Linux does not pass the listener's O_NONBLOCK on to the accepted socket, so the caller has to
  // set it again.
  const int fd = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
  if (fd < 0) return Failure();
  *accepted = Socket(fd);
  return 0;
}

int ConnectTo(const Socket& socket, Ipv4Endpoint remote) {
  const sockaddr_in address = ToSockaddr(remote);
  if (::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) < 0) return Failure();
  return 0;
}

int PollConnectProgress(const Socket& socket, int* error) {
  pollfd entry{socket.fd(), POLLOUT, 0};
  // A timeout of 0 returns at once. A failed connect also makes the socket ready, so 1 means
  // finished, not connected.
  const int result = ::poll(&entry, 1, 0);
  if (result < 0) {
    *error = Failure();
    return -1;
  }
  return result > 0 ? 1 : 0;
}

int PendingSocketError(const Socket& socket, int* pending) {
  int value = 0;
  socklen_t length = sizeof(value);
  // Reading SO_ERROR also clears it, so a second call would report 0. The return value tells
  // whether the query worked, while *pending holds the socket's own error.
  if (::getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &value, &length) < 0) return Failure();
  *pending = value;
  return 0;
}

long ReceiveBytes(const Socket& socket, void* buffer, size_t size, int* error) {
  const ssize_t result = ::recv(socket.fd(), buffer, size, 0);
  if (result < 0) *error = Failure();
  return static_cast<long>(result);
}

long SendBytes(const Socket& socket, const void* bytes, size_t size, int* error) {
  // The count may be smaller than size when the send buffer is nearly full; the remaining bytes
  // are left to the caller.
  const ssize_t result = ::send(socket.fd(), bytes, size, MSG_NOSIGNAL);
  if (result < 0) *error = Failure();
  return static_cast<long>(result);
}

long ReceiveDatagram(const Socket& socket, void* buffer, size_t size, Ipv4Endpoint* from, int* error) {
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  // One call takes one datagram; what does not fit in size is dropped. Here 0 is an empty
  // datagram, not a close.
  const ssize_t result = ::recvfrom(socket.fd(), buffer, size, 0, reinterpret_cast<sockaddr*>(&address), &length);
  if (result < 0) {
    *error = Failure();
  } else {
    *from = FromSockaddr(address);
  }
  return static_cast<long>(result);
}

long SendDatagram(const Socket& socket, const void* bytes, size_t size, Ipv4Endpoint to, int* error) {
  const sockaddr_in address = ToSockaddr(to);
  const ssize_t result =
      ::sendto(socket.fd(), bytes, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
  if (result < 0) *error = Failure();
  return static_cast<long>(result);
}

bool ResolveIpv4(const std::string& host, bool numeric_only, std::vector<uint32_t>* addresses) {
  addresses->clear();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps the resolver from listing the same address once per type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = numeric_only ? AI_NUMERICHOST : 0;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return false;
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    if (at->ai_family != AF_INET || at->ai_addr == nullptr || at->ai_addrlen < sizeof(sockaddr_in)) continue;
    addresses->push_back(ntohl(reinterpret_cast<const sockaddr_in*>(at->ai_addr)->sin_addr.s_addr));
  }
  ::freeaddrinfo(found);
  return !addresses->empty();
}

std::string Ipv4Text(uint32_t address) {
  in_addr value{};
  value.s_addr = htonl(address);
  char text[INET_ADDRSTRLEN] = {};
  if (::inet_ntop(AF_INET, &value, text, sizeof(text)) == nullptr) return std::string();
  return text;
}

}  // namespace qor::os
