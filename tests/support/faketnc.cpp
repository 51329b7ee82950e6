// SPDX-License-Identifier: GPL-3.0-or-later

#include "faketnc.h"

#include <termios.h>

// Plays a TNC from two timers on the event loop. One polls the pseudo-terminal every 5 ms and
// records what came; the other, for the kinds that must first learn their rate, repeats a request
// until the awaited byte arrives. That byte fixes the rate and brings the sign-on. From then on,
// or from the start in command mode, each CR is answered by the prompt if the device's rate
// matches, and by garbled bytes if not.
const QByteArray FakeTnc::Prompt("\r\ncmd:");
const QByteArray FakeTnc::AutobaudRequest("PRESS (*) TO SET BAUD RATE\r\n");
const QByteArray FakeTnc::SignOn("\r\nKANTRONICS KPC-3 PLUS VERSION 9.1\r\n(C) COPYRIGHT 1989-2006\r\ncmd:");

namespace {

// What a prompt sent at one rate looks like read at another: no text in it.
const QByteArray garbled = QByteArray::fromHex("f880fe0086e0");

} // namespace

FakeTnc::FakeTnc(PseudoTerminal &device, Kind kind, qint32 ownRate)
    : m_device(device)
    , m_kind(kind)
    , m_ownRate(ownRate)
{
    connect(&m_poll, &QTimer::timeout, this, &FakeTnc::poll);
    m_poll.start(5);
    if (kind == Kind::Autobaud || kind == Kind::RepeatingBanner) {
        connect(&m_request, &QTimer::timeout, this,
                [this] { m_device.send(m_kind == Kind::Autobaud ? AutobaudRequest : garbled); });
        // Quiet between the repeats, as the search tells a banner by.
        m_request.start(400);
    }
}

qint32 FakeTnc::lineRate() const
{
    static const std::pair<speed_t, qint32> rates[] = {
            {B1200, 1200},   {B2400, 2400},   {B4800, 4800},   {B9600, 9600},
            {B19200, 19200}, {B38400, 38400}, {B57600, 57600}, {B115200, 115200},
    };
    const termios settings = m_device.settings();
    const speed_t speed = ::cfgetospeed(&settings);
    for (const auto &[code, rate] : rates) {
        if (code == speed)
            return rate;
    }
    return 0;
}

void FakeTnc::poll()
{
    const QByteArray bytes = m_device.takeWaiting();
    m_heard.append(bytes);
    if (bytes.isEmpty() || m_kind == Kind::Silent)
        return;
    // The running request timer is itself the mark that no rate is set yet; stopping it moves on
    // to command mode.
    if (m_request.isActive()) {
        if (!bytes.contains(m_kind == Kind::Autobaud ? '*' : '\r'))
            return;
        m_request.stop();
        m_ownRate = lineRate();
        m_device.send(SignOn);
        return;
    }
    // One answer for each CR, so three CRs read in one poll bring three prompts.
    const QByteArray answer = lineRate() == m_ownRate ? Prompt : garbled;
    for (qsizetype i = 0; i < bytes.count('\r'); ++i)
        m_device.send(answer);
}
