// ctest-timeout: 120
// A restored window under a window manager that frames it in two steps, as
// some do: first a frame of one pixel that does not hold the window, a
// moment later the real one. The window, restored before it is shown, must
// end up with the stored outer size at the stored place all the same. The
// display is an X server of the test's own; the window manager is the test
// itself, on a connection of its own, answering in the same event loop.
#include "editor/gui/mainwindow.h"
#include "fakes/fakeclock.h"
#include "fakes/fakelauncher.h"
#include "fakes/fakeprompts.h"
#include "polling.h"
#include "store/memorystore.h"
#include "store/tasklayout.h"
#include "ui/windowplacement.h"

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>

// Readable texts and rectangles in failure messages.
static void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
static void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace velmora {
namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The frame the window manager settles on: left, right, top, bottom.
constexpr int kLeft = 4, kRight = 4, kTop = 24, kBottom = 4;

// A window manager that reparents each window into a frame of one pixel
// first and gives it its real frame `falseFrameMs` later, placing frames as
// ICCCM's window gravity says (the frame's corner where the window asked to
// be for north-west gravity, the window itself staying for static gravity).
class TwoStepFraming {
public:
    TwoStepFraming(const QString& display, int falseFrameMs) : m_falseFrameMs(falseFrameMs) {
        m_c = xcb_connect(display.toLocal8Bit().constData(), nullptr);
        if (xcb_connection_has_error(m_c)) return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_c)).data->root;
        m_extentsAtom = atom("_NET_FRAME_EXTENTS");
        m_normalHints = atom("WM_NORMAL_HINTS");
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        Reply<xcb_generic_error_t> error(xcb_request_check(
            m_c, xcb_change_window_attributes_checked(m_c, m_root, XCB_CW_EVENT_MASK, &mask)));
        if (error) return;
        m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(m_c), QSocketNotifier::Read);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { handleEvents(); });
        m_ready = true;
    }
    ~TwoStepFraming() {
        m_notifier.reset();
        xcb_disconnect(m_c);
    }
    TwoStepFraming(const TwoStepFraming&) = delete;
    TwoStepFraming& operator=(const TwoStepFraming&) = delete;

    bool ready() const { return m_ready; }
    // How many windows had the false frame, and how many the real one since.
    int falseFrames() const { return m_falseFrames; }
    int realFrames() const { return m_realFrames; }

    // The framed window as the display has it: the client's place on the
    // screen and size, grown by the frame; empty when it is unknown.
    QRect outer(xcb_window_t client) {
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, client), nullptr));
        Reply<xcb_translate_coordinates_reply_t> at(xcb_translate_coordinates_reply(
            m_c, xcb_translate_coordinates(m_c, client, m_root, 0, 0), nullptr));
        if (!g || !at) return {};
        return QRect(at->dst_x - kLeft, at->dst_y - kTop, g->width + kLeft + kRight,
                     g->height + kTop + kBottom);
    }

private:
    struct Managed {
        xcb_window_t frame;
        bool northWest;  // else static gravity
        bool framed = false;
        QRect client;  // on the screen
    };

    xcb_atom_t atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> r(
            xcb_intern_atom_reply(m_c, xcb_intern_atom(m_c, 0, uint16_t(strlen(name)), name), nullptr));
        return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    bool northWestGravity(xcb_window_t w) {
        Reply<xcb_get_property_reply_t> r(xcb_get_property_reply(
            m_c, xcb_get_property(m_c, 0, w, m_normalHints, XCB_ATOM_ANY, 0, 18), nullptr));
        if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 18 * 4) return true;
        const auto* hints = static_cast<const uint32_t*>(xcb_get_property_value(r.get()));
        const bool given = hints[0] & (1u << 9);  // PWinGravity
        return !given || hints[17] != XCB_GRAVITY_STATIC;
    }

    // Frame and client where `m` says, and the client told so (ICCCM 4.1.5).
    void place(xcb_window_t client, const Managed& m) {
        const int l = m.framed ? kLeft : 0, t = m.framed ? kTop : 0;
        const uint32_t frame[] = {uint32_t(m.client.x() - l), uint32_t(m.client.y() - t),
                                  uint32_t(m.framed ? m.client.width() + kLeft + kRight : 1),
                                  uint32_t(m.framed ? m.client.height() + kTop + kBottom : 1)};
        xcb_configure_window(
            m_c, m.frame,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
            frame);
        const uint32_t inside[] = {uint32_t(l), uint32_t(t), uint32_t(m.client.width()),
                                   uint32_t(m.client.height())};
        xcb_configure_window(
            m_c, client,
            XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
            inside);
        xcb_configure_notify_event_t told{};
        told.response_type = XCB_CONFIGURE_NOTIFY;
        told.event = client;
        told.window = client;
        told.x = int16_t(m.client.x());
        told.y = int16_t(m.client.y());
        told.width = uint16_t(m.client.width());
        told.height = uint16_t(m.client.height());
        xcb_send_event(m_c, 0, client, XCB_EVENT_MASK_STRUCTURE_NOTIFY, reinterpret_cast<const char*>(&told));
        xcb_flush(m_c);
    }

    void manage(xcb_window_t client) {
        Reply<xcb_get_geometry_reply_t> g(
            xcb_get_geometry_reply(m_c, xcb_get_geometry(m_c, client), nullptr));
        if (!g) return;
        Managed m;
        m.northWest = northWestGravity(client);
        m.client = QRect(g->x, g->y, g->width, g->height);
        m.frame = xcb_generate_id(m_c);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_create_window(m_c, XCB_COPY_FROM_PARENT, m.frame, m_root, int16_t(g->x), int16_t(g->y), 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        xcb_reparent_window(m_c, client, m.frame, 0, 0);
        xcb_map_window(m_c, client);
        xcb_map_window(m_c, m.frame);
        m_managed[client] = m;
        ++m_falseFrames;
        place(client, m);
        QTimer::singleShot(m_falseFrameMs, [this, client] { frame(client); });
    }

    void frame(xcb_window_t client) {
        auto it = m_managed.find(client);
        if (it == m_managed.end()) return;
        Managed& m = it->second;
        m.framed = true;
        // North-west gravity: the frame's corner goes where the window was
        // asked to be, and the window moves in by the frame.
        if (m.northWest) m.client.translate(kLeft, kTop);
        const uint32_t extents[] = {kLeft, kRight, kTop, kBottom};
        xcb_change_property(m_c, XCB_PROP_MODE_REPLACE, client, m_extentsAtom, XCB_ATOM_CARDINAL, 32, 4,
                            extents);
        ++m_realFrames;
        place(client, m);
    }

    void configure(const xcb_configure_request_event_t& e) {
        auto it = m_managed.find(e.window);
        if (it == m_managed.end()) {
            // Not managed yet: as asked.
            uint32_t values[7];
            int n = 0;
            if (e.value_mask & XCB_CONFIG_WINDOW_X) values[n++] = uint32_t(e.x);
            if (e.value_mask & XCB_CONFIG_WINDOW_Y) values[n++] = uint32_t(e.y);
            if (e.value_mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = e.width;
            if (e.value_mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = e.height;
            if (e.value_mask & XCB_CONFIG_WINDOW_BORDER_WIDTH) values[n++] = e.border_width;
            if (e.value_mask & XCB_CONFIG_WINDOW_SIBLING) values[n++] = e.sibling;
            if (e.value_mask & XCB_CONFIG_WINDOW_STACK_MODE) values[n++] = e.stack_mode;
            xcb_configure_window(m_c, e.window, e.value_mask, values);
            xcb_flush(m_c);
            return;
        }
        Managed& m = it->second;
        m.northWest = northWestGravity(e.window);
        const int l = m.framed && m.northWest ? kLeft : 0, t = m.framed && m.northWest ? kTop : 0;
        if (e.value_mask & XCB_CONFIG_WINDOW_X) m.client.moveLeft(e.x + l);
        if (e.value_mask & XCB_CONFIG_WINDOW_Y) m.client.moveTop(e.y + t);
        if (e.value_mask & XCB_CONFIG_WINDOW_WIDTH) m.client.setWidth(e.width);
        if (e.value_mask & XCB_CONFIG_WINDOW_HEIGHT) m.client.setHeight(e.height);
        place(e.window, m);
    }

    void handleEvents() {
        while (xcb_generic_event_t* raw = xcb_poll_for_event(m_c)) {
            Reply<xcb_generic_event_t> event(raw);
            switch (event->response_type & 0x7f) {
            case XCB_MAP_REQUEST: {
                const auto* e = reinterpret_cast<xcb_map_request_event_t*>(event.get());
                if (m_managed.count(e->window)) xcb_map_window(m_c, e->window);
                else manage(e->window);
                xcb_flush(m_c);
                break;
            }
            case XCB_CONFIGURE_REQUEST:
                configure(*reinterpret_cast<xcb_configure_request_event_t*>(event.get()));
                break;
            case XCB_DESTROY_NOTIFY: {
                const auto* e = reinterpret_cast<xcb_destroy_notify_event_t*>(event.get());
                auto it = m_managed.find(e->window);
                if (it != m_managed.end()) {
                    xcb_destroy_window(m_c, it->second.frame);
                    m_managed.erase(it);
                    xcb_flush(m_c);
                }
                break;
            }
            default: break;
            }
        }
    }

    xcb_connection_t* m_c = nullptr;
    xcb_window_t m_root = 0;
    xcb_atom_t m_extentsAtom = XCB_ATOM_NONE, m_normalHints = XCB_ATOM_NONE;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::map<xcb_window_t, Managed> m_managed;
    int m_falseFrameMs;
    int m_falseFrames = 0, m_realFrames = 0;
    bool m_ready = false;
};

// Xvfb on the first free display from :40, 1280 x 1024 at 96 dpi; it
// writes the display's number once it accepts clients.
class XServer {
public:
    XServer() {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty()) return;
        for (int n = 40; n < 100; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) ||
                QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
                continue;
            m_server.start(xvfb,
                           {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                            QStringLiteral("-noreset"), QStringLiteral("-displayfd"), QStringLiteral("1"),
                            QStringLiteral("-dpi"), QStringLiteral("96"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1280x1024x24")});
            QByteArray said;
            while (!said.contains('\n') && m_server.waitForReadyRead(15000))
                said += m_server.readAllStandardOutput();
            if (said.trimmed() == QByteArray::number(n)) {
                m_display = QStringLiteral(":%1").arg(n);
                return;
            }
            stop();
        }
    }
    ~XServer() { stop(); }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    QString display() const { return m_display; }

private:
    void stop() {
        if (m_server.state() == QProcess::NotRunning) return;
        m_server.terminate();
        if (!m_server.waitForFinished(3000)) m_server.kill();
        m_server.waitForFinished(3000);
    }
    QProcess m_server;
    QString m_display;
};

class RestoredFrameX11 : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_server = new XServer;
        if (s_server->display().isEmpty()) return;
        qputenv("DISPLAY", s_server->display().toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char arg0[] = "restoredframe";
        static char* argv[] = {arg0, nullptr};
        s_app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete s_app;
        delete s_server;
    }
    void SetUp() override {
        if (!s_app) GTEST_SKIP() << "no X server (Xvfb) could be started (scripts/deps.sh installs it)";
        store.write(kApp, kWindow, kLocation, kPlaced);
    }

    // Waits until the window manager has framed the window for good, and
    // then for the two seconds in which a restored window looks for its
    // frame, and a little more.
    static void framedForGood(const TwoStepFraming& wm) {
        ASSERT_TRUE(testing::waitUntil([&] { return wm.realFrames() == 1; }, 10000))
            << "the window never mapped";
        testing::waitUntil([] { return false; }, 2500);
        EXPECT_EQ(wm.falseFrames(), 1);
    }

    // 150, 100 and 500 x 300 pixels at 96 dpi, frame included.
    inline static const QString kPlaced = QStringLiteral("1500;2250;4500;7500;0");
    const QRect m_expected{150, 100, 500, 300};
    MemoryStore store;

    static inline XServer* s_server = nullptr;
    static inline QApplication* s_app = nullptr;
};

TEST_F(RestoredFrameX11, AOnePixelFrameFirstLeavesTheStoredSizeAndPlace) {
    TwoStepFraming wm(s_server->display(), 300);
    ASSERT_TRUE(wm.ready()) << "could not manage the display's windows";
    QWidget window;
    window.resize(300, 200);
    restorePlacement(store, &window, kApp, kWindow, kLocation, PlacementScope::Everything);
    // The main window fixes the size it was given, as here.
    window.setFixedSize(window.size());
    window.show();

    framedForGood(wm);
    EXPECT_EQ(wm.outer(xcb_window_t(window.winId())), m_expected) << "the display's frame";
    EXPECT_EQ(window.frameGeometry(), m_expected) << "the toolkit's frame";
    EXPECT_EQ(window.width(), 500 - kLeft - kRight);
    EXPECT_EQ(window.height(), 300 - kTop - kBottom);
}

TEST_F(RestoredFrameX11, TheMainWindowComesBackAndIsSavedAsItWasStored) {
    TwoStepFraming wm(s_server->display(), 300);
    ASSERT_TRUE(wm.ready()) << "could not manage the display's windows";
    testing::FakePrompts prompts;
    testing::FakeLauncher launcher;
    testing::FakeClock clock;
    MainWindow form(store, prompts, launcher, clock, QProcessEnvironment());
    form.load(false, QString(), QString());

    framedForGood(wm);
    EXPECT_EQ(wm.outer(xcb_window_t(form.winId())), m_expected) << "the display's frame";
    ASSERT_TRUE(form.close());
    EXPECT_EQ(store.read(kApp, kWindow, kLocation), kPlaced);
}

}  // namespace
}  // namespace velmora
