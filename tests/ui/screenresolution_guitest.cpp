// ctest-timeout: 120
// Stored placements on a desktop of two screens with different resolutions:
// a window is stored in twips of the screen it is on and comes back to the
// same pixels there. Screens are fixed when the application starts, so the
// cases run in a child of this test program on an offscreen platform of two
// screens: "left" 800 x 800 pixels at 96 dpi (15 twips to a pixel) at 0, 0,
// and "right" 1600 x 1200 at 144 dpi (10 twips to a pixel) beside it at 800, 0.
#include "ui/windowplacement.h"

#include "casename.h"
#include "store/memorystore.h"
#include "store/placement.h"
#include "store/tasklayout.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace velmora {
namespace {

const char* const kChildMarker = "VELMORA_TWO_SCREENS_CHILD";

// Whether this process has the two screens; otherwise runs the current test
// in a child that has them and reports the child's result.
bool runHereOrInChild() {
    if (QGuiApplication::screens().size() == 2) return true;
    if (qEnvironmentVariableIsSet(kChildMarker)) {
        ADD_FAILURE() << "started for two screens, the platform has " << QGuiApplication::screens().size();
        return false;
    }
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    QTemporaryDir dir;
    EXPECT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"screens": [)"
               R"({"name": "left", "x": 0, "y": 0, "width": 800, "height": 800,)"
               R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},)"
               R"({"name": "right", "x": 800, "y": 0, "width": 1600, "height": 1200,)"
               R"( "logicalDpi": 144, "logicalBaseDpi": 144, "dpr": 1}]})");
    file.close();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildMarker), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config);
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QString::fromLatin1(info->test_suite_name()), QString::fromLatin1(info->name()))});
    const bool finished = child.waitForFinished(60000);
    const QString output = QString::fromLocal8Bit(child.readAll());
    EXPECT_TRUE(finished) << "the case on two screens did not finish";
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(output.contains(QLatin1String("[  PASSED  ] 1 test"))) << output.toStdString();
    return false;
}

struct ScreenCase {
    const char* name;
    QRect frame;         // the window's frame, pixels of the virtual desktop
    const char* stored;  // what it is stored as
    friend void PrintTo(const ScreenCase& c, std::ostream* os) { *os << c.name; }
};

class TwoScreensTest : public ::testing::TestWithParam<ScreenCase> {
protected:
    // A shown window whose frame is `frame`; the platform frames it with 2
    // pixels on every side.
    static std::unique_ptr<QWidget> framedAt(const QRect& frame) {
        auto w = std::make_unique<QWidget>();
        w->resize(frame.size() - QSize(4, 4));
        w->move(frame.topLeft());
        w->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        return w;
    }

    MemoryStore settings;
};

TEST_P(TwoScreensTest, StoresInTwipsOfItsOwnScreenAndComesBackToTheSamePixels) {
    if (!runHereOrInChild()) return;
    const ScreenCase& c = GetParam();
    {
        const auto w = framedAt(c.frame);
        ASSERT_EQ(w->frameGeometry(), c.frame);
        savePlacement(settings, w.get(), kApp, kWindow, kLocation, PlacementScope::Everything);
        EXPECT_EQ(settings.read(kApp, kWindow, kLocation), QString::fromUtf8(c.stored));
    }
    // Restored before it is shown, as the windows of the program are.
    QWidget again;
    again.resize(100, 100);
    restorePlacement(settings, &again, kApp, kWindow, kLocation, PlacementScope::Everything);
    again.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
    EXPECT_TRUE(QTest::qWaitFor([&] { return again.frameGeometry() == c.frame; }, 2000))
        << "frame " << again.frameGeometry().x() << "," << again.frameGeometry().y() << " "
        << again.frameGeometry().width() << "x" << again.frameGeometry().height();
}

INSTANTIATE_TEST_SUITE_P(Screens, TwoScreensTest,
                         ::testing::Values(
                             // 15 twips to a pixel: 100 * 15, 60 * 15, 224 * 15, 404 * 15.
                             ScreenCase{"Left96Dpi", QRect(60, 100, 404, 224), "1500;900;3360;6060;0"},
                             // 10 twips to a pixel, from the virtual desktop's origin: the same
                             // size takes two thirds of the twips.
                             ScreenCase{"Right144Dpi", QRect(1000, 100, 404, 224), "1000;10000;2240;4040;0"},
                             // Far out on the right screen, where no reading at 96 dpi lands.
                             ScreenCase{"FarRight144Dpi", QRect(1800, 700, 604, 324),
                                        "7000;18000;3240;6040;0"}),
                         velmora::testing::caseName);

TEST(TwoScreens, EachScreenHasItsOwnResolution) {
    if (!runHereOrInChild()) return;
    QWidget left, right;
    left.move(100, 100);
    right.move(1200, 100);
    left.show();
    right.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&left));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&right));
    EXPECT_EQ(resolutionOf(&left), (Resolution{96, 96}));
    EXPECT_EQ(resolutionOf(&right), (Resolution{144, 144}));
}

}  // namespace
}  // namespace velmora
