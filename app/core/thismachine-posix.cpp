// SPDX-License-Identifier: GPL-3.0-or-later

#include "thismachine.h"

#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace ThisMachine {

// Walks the system's interface list once and copies out the IPv4 and IPv6 addresses as raw bytes
// in network order, the form reaches() compares; other families are skipped.
QList<QByteArray> interfaceAddresses()
{
    QList<QByteArray> addresses;
    ifaddrs *interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return addresses;
    for (const ifaddrs *entry = interfaces; entry; entry = entry->ifa_next) {
        // An entry may come without an address, and its family can't be read through a null
        // pointer.
        if (!entry->ifa_addr)
            continue;
        if (entry->ifa_addr->sa_family == AF_INET) {
            const auto *v4 = reinterpret_cast<const sockaddr_in *>(entry->ifa_addr);
            // The bytes are copied, as freeifaddrs() below releases the memory they lie in.
            addresses.append(QByteArray(reinterpret_cast<const char *>(&v4->sin_addr), sizeof v4->sin_addr));
        } else if (entry->ifa_addr->sa_family == AF_INET6) {
            const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(entry->ifa_addr);
            addresses.append(QByteArray(reinterpret_cast<const char *>(&v6->sin6_addr), sizeof v6->sin6_addr));
        }
    }
    ::freeifaddrs(interfaces);
    return addresses;
}

} // namespace ThisMachine
