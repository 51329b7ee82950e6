// SPDX-License-Identifier: GPL-3.0-or-later

#include "ratesearch.h"

#include "faketnc.h"
#include "kissmode.h"
#include "portsession.h"
#include "pseudoterminal.h"

#include <QSignalSpy>
#include <QTest>

Q_DECLARE_METATYPE(FakeTnc::Kind)

// The search for the TNC's line rate without a window, against a fake TNC on a pseudo-terminal
// that answers only at its own rate: which rates it tries and what it writes there, what it finds,
// and the user's rate put back where it finds nothing or is stopped.
class RateSearchTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsTheTncsOwnRate();
    void answersARateRequest_data();
    void answersARateRequest();
    void silentTncGetsTheUserRateBack();
    void closeStopsItAtOnce();
};

namespace {

using namespace std::chrono_literals;

// Short enough for a test, long enough for a loaded machine's pseudo-terminal to answer; the first
// listen hears the fake autobaud request or banner twice.
constexpr RateSearch::ListenTimes TestTimes{1100ms, 300ms, 600ms};
constexpr int SearchTimeoutMs = 20000;

struct Bench
{
    explicit Bench(FakeTnc::Kind kind, qint32 tncRate = 0)
        : tnc(device, kind, tncRate)
        , search(session)
    {
        search.setListenTimes(TestTimes);
    }

    // Opens the port at the user's rate and starts the search there.
    bool start(qint32 userRate)
    {
        session.setBaudRate(userRate);
        return device.isValid() && session.open(device.devicePath()) && search.start(userRate);
    }

    PseudoTerminal device;
    PortSession session;
    FakeTnc tnc;
    RateSearch search;
};

QList<qint32> ratesOf(const QSignalSpy &spy)
{
    QList<qint32> rates;
    for (const QList<QVariant> &signal : spy)
        rates.append(signal.at(0).toInt());
    return rates;
}

} // namespace

void RateSearchTest::initTestCase()
{
    qRegisterMetaType<LineAnswer::Answer>();
}

void RateSearchTest::findsTheTncsOwnRate()
{
    Bench bench(FakeTnc::Kind::CommandMode, 57600);
    QSignalSpy trying(&bench.search, &RateSearch::trying);
    QSignalSpy found(&bench.search, &RateSearch::found);
    QSignalSpy readyRead(&bench.session, &PortSession::readyRead);
    QVERIFY(bench.start(1200));

    QVERIFY(found.wait(SearchTimeoutMs));
    QCOMPARE(found.at(0).at(0).toInt(), 57600);
    const auto answer = found.at(0).at(1).value<LineAnswer::Answer>();
    QCOMPARE(answer.kind, LineAnswer::Kind::Prompt);
    QCOMPARE(answer.quote, QStringLiteral("cmd:"));
    // The user's rate listened at, then tried first; no rate twice.
    QCOMPARE(ratesOf(trying), (QList<qint32>{1200, 1200, 9600, 19200, 4800, 2400, 38400, 57600}));
    // ^C and a CR at each rate, nothing else; the garbage of the wrong rates was the search's.
    QCOMPARE(bench.tnc.heard(), KissMode::emptyingOfLine().repeated(7));
    QCOMPARE(readyRead.size(), 0);
    QVERIFY(!bench.search.isRunning());
    QCOMPARE(bench.tnc.lineRate(), 57600);

    // The line is the receiver's again.
    QVERIFY(bench.device.send(FakeTnc::Prompt));
    QVERIFY(readyRead.wait());
}

void RateSearchTest::answersARateRequest_data()
{
    QTest::addColumn<FakeTnc::Kind>("kind");
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("Kantronics autobaud request") << FakeTnc::Kind::Autobaud << QByteArray("*");
    QTest::newRow("banner that repeats") << FakeTnc::Kind::RepeatingBanner << QByteArray("\r\r\r");
}

void RateSearchTest::answersARateRequest()
{
    QFETCH(FakeTnc::Kind, kind);
    QFETCH(QByteArray, answer);

    Bench bench(kind);
    QSignalSpy found(&bench.search, &RateSearch::found);
    QVERIFY(bench.start(4800));

    QVERIFY(found.wait(SearchTimeoutMs));
    QCOMPARE(found.at(0).at(0).toInt(), 4800);
    QCOMPARE(found.at(0).at(1).value<LineAnswer::Answer>().kind, LineAnswer::Kind::Prompt);
    // The request's answer alone: the sign-on follows it, and no rate needs trying.
    QCOMPARE(bench.tnc.heard(), answer);
    QCOMPARE(bench.tnc.lineRate(), 4800);
}

void RateSearchTest::silentTncGetsTheUserRateBack()
{
    Bench bench(FakeTnc::Kind::Silent);
    QSignalSpy trying(&bench.search, &RateSearch::trying);
    QSignalSpy notFound(&bench.search, &RateSearch::notFound);
    QVERIFY(bench.start(4800));

    QVERIFY(notFound.wait(SearchTimeoutMs));
    QCOMPARE(notFound.at(0).at(0).toInt(), 4800);
    QCOMPARE(ratesOf(trying).last(), 115200);
    QCOMPARE(trying.size(), 1 + 8);
    QCOMPARE(bench.tnc.heard(), KissMode::emptyingOfLine().repeated(8));
    QCOMPARE(bench.tnc.lineRate(), 4800);
    QVERIFY(!bench.search.isRunning());
}

void RateSearchTest::closeStopsItAtOnce()
{
    Bench bench(FakeTnc::Kind::Silent);
    QSignalSpy trying(&bench.search, &RateSearch::trying);
    QSignalSpy stopped(&bench.search, &RateSearch::stopped);
    QVERIFY(bench.start(2400));
    QTRY_COMPARE_WITH_TIMEOUT(trying.size(), 3, SearchTimeoutMs);
    QCOMPARE(bench.tnc.lineRate(), 9600);

    bench.session.close();
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(stopped.at(0).at(0).toInt(), 2400);
    QVERIFY(!bench.search.isRunning());
    QVERIFY(!bench.search.stop());
    // The next open is at the user's rate.
    QTRY_COMPARE(bench.session.state(), PortSession::State::Closed);
    QVERIFY(bench.session.open(bench.device.devicePath()));
    QCOMPARE(bench.tnc.lineRate(), 2400);
    QTest::qWait(2 * int(TestTimes.atRate.count()));
    QCOMPARE(trying.size(), 3);
}

QTEST_GUILESS_MAIN(RateSearchTest)
#include "tst_ratesearch.moc"
