/*
 * Translates errno values into Windows Sockets codes with one stateless switch, so code written
 * against those codes can run on the system's calls. Several errno values share a code where the
 * callers' set draws no distinction.
 */
#include "socket_errors.h"

#include <cerrno>

namespace platform {

int socketErrorFromErrno(int errnoValue) {
  switch (errnoValue) {
    case 0:
      return WSA_NO_ERROR;
    case EINTR:
      return WSAEINTR;
    case EBADF:
      return WSAENOTSOCK;  // a handle that is no open socket
    // Linux may report a forbidden operation as either value; both become the one access error.
    case EACCES:
    case EPERM:
      return WSAEACCES;
    case EFAULT:
      return WSAEFAULT;
    case EINVAL:
      return WSAEINVAL;
    // The process's and the system's descriptor limits look the same to the caller.
    case EMFILE:
    case ENFILE:
      return WSAEMFILE;
#if EWOULDBLOCK != EAGAIN
    // Where the two names have the same value, as on Linux, a second label would be a duplicate
    // case and not compile.
    case EWOULDBLOCK:
#endif
    case EAGAIN:
      return WSAEWOULDBLOCK;
    // Windows Sockets reports a pending connect as WSAEWOULDBLOCK, so the caller tests for the
    // same code as with a send or receive that cannot proceed yet.
    case EINPROGRESS:
      return WSAEWOULDBLOCK;  // a non-blocking connect under way
    case EALREADY:
      return WSAEALREADY;
    case ENOTSOCK:
      return WSAENOTSOCK;
    case EDESTADDRREQ:
      return WSAEDESTADDRREQ;
    case EMSGSIZE:
      return WSAEMSGSIZE;
    case EPROTOTYPE:
      return WSAEPROTOTYPE;
    case ENOPROTOOPT:
      return WSAENOPROTOOPT;
    case EPROTONOSUPPORT:
      return WSAEPROTONOSUPPORT;
    case ESOCKTNOSUPPORT:
      return WSAESOCKTNOSUPPORT;
    case EOPNOTSUPP:
      return WSAEOPNOTSUPP;
    case EPFNOSUPPORT:
      return WSAEPFNOSUPPORT;
    case EAFNOSUPPORT:
      return WSAEAFNOSUPPORT;
    case EADDRINUSE:
      return WSAEADDRINUSE;
    case EADDRNOTAVAIL:
      return WSAEADDRNOTAVAIL;
    case ENETDOWN:
      return WSAENETDOWN;
    case ENETUNREACH:
      return WSAENETUNREACH;
    case ENETRESET:
      return WSAENETRESET;
    case ECONNABORTED:
      return WSAECONNABORTED;
    case ECONNRESET:
      return WSAECONNRESET;
    case EPIPE:
      return WSAECONNRESET;  // sending on a connection the peer has dropped
    case ENOBUFS:
    // Lack of memory has no separate socket code here and counts as lack of buffer space.
    case ENOMEM:
      return WSAENOBUFS;
    case EISCONN:
      return WSAEISCONN;
    case ENOTCONN:
      return WSAENOTCONN;
    case ESHUTDOWN:
      return WSAESHUTDOWN;
    case ETOOMANYREFS:
      return WSAETOOMANYREFS;
    case ETIMEDOUT:
      return WSAETIMEDOUT;
    case ECONNREFUSED:
      return WSAECONNREFUSED;
    case ELOOP:
      return WSAELOOP;
    case ENAMETOOLONG:
      return WSAENAMETOOLONG;
    case EHOSTDOWN:
      return WSAEHOSTDOWN;
    case EHOSTUNREACH:
      return WSAEHOSTUNREACH;
    case ENOTEMPTY:
      return WSAENOTEMPTY;
    case EUSERS:
      return WSAEUSERS;
    case EDQUOT:
      return WSAEDQUOT;
    case ESTALE:
      return WSAESTALE;
    case EREMOTE:
      return WSAEREMOTE;
    // An unlisted value such as ENOENT must still read as a failure, so it becomes a general error
    // and not 0.
    default:
      return WSAEINVAL;
  }
}

}  // namespace platform
