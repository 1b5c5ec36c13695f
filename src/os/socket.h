// Non-blocking IPv4 sockets over POSIX: the few calls the LAN layer makes, each failure given as its errno.
// Kept apart from the rest of os/ so that nothing in the simulation sees a socket header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qor::os {

// An IPv4 address and port, both in host byte order.
struct Ipv4Endpoint {
  uint32_t address = 0;
  uint16_t port = 0;
};

inline constexpr uint32_t kIpv4Any = 0;
inline constexpr uint32_t kIpv4Loopback = 0x7F000001;
inline constexpr uint32_t kIpv4Broadcast = 0xFFFFFFFF;

enum class SocketKind { kStream, kDatagram };
enum class SocketOption { kReuseAddress, kNoDelay, kKeepAlive, kBroadcast };

// One owned socket descriptor, closed with the object.
class Socket {
 public:
  Socket() = default;
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() { Close(); }
  Socket(Socket&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  Socket& operator=(Socket&& other) noexcept;
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  bool valid() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void Close();

 private:
  int fd_ = -1;
};

// True for the codes that mean "not yet": EAGAIN, EWOULDBLOCK, EINPROGRESS and EINTR.
bool IsSocketNotYet(int code);

// Every call below answers 0 on success or the errno of the failure (never 0 on failure: a call that
// failed without setting errno answers EIO).
int OpenSocket(SocketKind kind, Socket* socket);
int SetNonBlocking(const Socket& socket);
int SetSocketOption(const Socket& socket, SocketOption option, int value);
int BindSocket(const Socket& socket, Ipv4Endpoint local);
int ListenOn(const Socket& socket, int backlog);
int LocalEndpoint(const Socket& socket, Ipv4Endpoint* local);
// A connection waiting on the listener, made non-blocking by the caller; EAGAIN when none waits.
int AcceptConnection(const Socket& listener, Socket* accepted);
// EINPROGRESS when the connection is under way.
int ConnectTo(const Socket& socket, Ipv4Endpoint remote);
// Whether a pending connect has ended, without waiting: 1 when the socket is writable or has an exception,
// 0 while it is pending, -1 when the wait itself failed (its errno in *error).
int PollConnectProgress(const Socket& socket, int* error);
// The socket's pending error (SO_ERROR) in *pending.
int PendingSocketError(const Socket& socket, int* pending);

// Byte counts, or -1 with the errno in *error; 0 from Receive is an orderly close. Send never raises SIGPIPE.
long ReceiveBytes(const Socket& socket, void* buffer, size_t size, int* error);
long SendBytes(const Socket& socket, const void* bytes, size_t size, int* error);
long ReceiveDatagram(const Socket& socket, void* buffer, size_t size, Ipv4Endpoint* from, int* error);
long SendDatagram(const Socket& socket, const void* bytes, size_t size, Ipv4Endpoint to, int* error);

// The IPv4 addresses of a host text for TCP streams, in the resolver's order: numeric_only accepts only a
// dotted address. False when nothing resolves.
bool ResolveIpv4(const std::string& host, bool numeric_only, std::vector<uint32_t>* addresses);
// Dotted decimal text of an address.
std::string Ipv4Text(uint32_t address);

}  // namespace qor::os
