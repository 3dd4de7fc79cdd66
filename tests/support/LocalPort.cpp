/*
 * Binds a TCP socket to the loopback address with port 0, which lets the kernel pick a free port,
 * then reads that port back; 0 means either call failed.
 */
#include "tests/support/LocalPort.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zelmo::test
{

int freeLocalPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        ::getsockname(s, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(s);
    return port;
}

} // namespace zelmo::test
