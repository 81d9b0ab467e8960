// The limits of the raise socket as promised, in numbers of their own: a
// request of 4,096 bytes is read and one of 4,097 is refused, and a peer
// that stays silent is dropped after two seconds and before three.
#include "app/raisechannel.h"
#include "casename.h"
#include "polling.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

namespace velmora {
namespace {

// "raise", a token line and the empty line that ends the request: 14 bytes
// besides the token.
QByteArray requestOfSize(qsizetype size) { return "raise\ntoken=" + QByteArray(size - 14, 't') + "\n\n"; }

struct SizeCase {
    const char* name;
    qsizetype size;
    bool read;
    friend void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }
};

const auto kSizes =
    ::testing::Values(SizeCase{"Of4096Bytes", 4096, true}, SizeCase{"Of4097Bytes", 4097, false});

class RaiseRequestSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(RaiseRequestSize, IsReadUpTo4096Bytes) {
    const QByteArray request = requestOfSize(GetParam().size);
    ASSERT_EQ(request.size(), GetParam().size);
    const DecodedRaiseRequest decoded = decodeRaiseRequest(request);
    EXPECT_EQ(decoded.state,
              GetParam().read ? DecodedRaiseRequest::State::Complete : DecodedRaiseRequest::State::Refused);
    if (GetParam().read) {
        EXPECT_EQ(decoded.request.activationToken.size(), 4096 - 14);
    }
}

INSTANTIATE_TEST_SUITE_P(Limit, RaiseRequestSize, kSizes, velmora::testing::caseName);

// A running server in this thread, and a peer that writes raw bytes.
class RaiseServerLimits : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QObject::connect(&server, &RaiseServer::raiseRequested, [this](const RaiseRequest& r) {
            ++requests;
            last = r;
        });
        ASSERT_TRUE(server.listen(path)) << server.error().toStdString();
        peer.connectToServer(path);
        ASSERT_TRUE(peer.waitForConnected(3000));
        QObject::connect(&peer, &QLocalSocket::readyRead, [this] { answer += peer.readAll(); });
    }
    bool dropped(int ms) {
        return testing::waitUntil([&] { return peer.state() == QLocalSocket::UnconnectedState; }, ms);
    }

    int argc = 1;
    char arg0[16] = "raiselimits";
    char* argv[2] = {arg0, nullptr};
    QCoreApplication app{argc, argv};
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("velmora.socket"));
    RaiseServer server;
    QLocalSocket peer;
    QByteArray answer;
    int requests = 0;
    RaiseRequest last;
};

class RaiseServerRequestSize : public RaiseServerLimits, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(RaiseServerRequestSize, IsAnsweredUpTo4096Bytes) {
    peer.write(requestOfSize(GetParam().size));
    ASSERT_TRUE(dropped(8000)) << "the server neither answered nor dropped the peer";
    answer += peer.readAll();
    if (GetParam().read) {
        EXPECT_EQ(answer, "ok\n");
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(last.activationToken, QByteArray(4096 - 14, 't'));
    } else {
        EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
        EXPECT_EQ(requests, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Limit, RaiseServerRequestSize, kSizes, velmora::testing::caseName);

TEST_F(RaiseServerLimits, ASilentPeerIsDroppedAfterTwoSecondsAndBeforeThree) {
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(dropped(10000)) << "a silent peer was never dropped";
    const qint64 ms = clock.elapsed();
    EXPECT_GE(ms, 2000) << "a peer has two seconds to send its request";
    EXPECT_LT(ms, 3000);
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_EQ(requests, 0);
}

TEST_F(RaiseServerLimits, APeerThatEndsItsRequestWithinTwoSecondsIsAnswered) {
    peer.write("raise\n");
    ASSERT_TRUE(peer.waitForBytesWritten(3000));
    QElapsedTimer clock;
    clock.start();
    testing::waitUntil([] { return false; }, 1500);
    ASSERT_NE(peer.state(), QLocalSocket::UnconnectedState) << "dropped after " << clock.elapsed() << " ms";
    peer.write("\n");
    ASSERT_TRUE(dropped(8000));
    answer += peer.readAll();
    EXPECT_EQ(answer, "ok\n");
    EXPECT_EQ(requests, 1);
}

}  // namespace
}  // namespace velmora
