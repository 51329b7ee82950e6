// SPDX-License-Identifier: GPL-3.0-or-later

#include "thismachine.h"

namespace ThisMachine {

namespace {

// An IPv4 address in IPv6's form, ::ffff:a.b.c.d, is the IPv4 address it carries.
QByteArray unmapped(const QByteArray &host)
{
    // Ten zero bytes and two of 0xff make 12, so mid(12) leaves the 4 IPv4 bytes.
    static const QByteArray mappedPrefix = QByteArray(10, '\0') + QByteArray(2, '\xff');
    return host.size() == 16 && host.startsWith(mappedPrefix) ? host.mid(12) : host;
}

} // namespace

bool reaches(const QByteArray &host, const QList<QByteArray> &interfaceAddresses)
{
    const QByteArray address = unmapped(host);
    if (address.size() == 4 && (address.at(0) == '\x7f' || address == QByteArray(4, '\0')))
        return true;
    if (address.size() == 16 && (address == QByteArray(16, '\0') || address == QByteArray(15, '\0') + '\x01'))
        return true;
    // Without this, an empty host would equal an empty entry in the list.
    if (address.size() != 4 && address.size() != 16)
        return false;
    for (const QByteArray &own : interfaceAddresses) {
        // Unmapping both sides lets either form of an IPv4 address match the other.
        if (unmapped(own) == address)
            return true;
    }
    return false;
}

} // namespace ThisMachine
