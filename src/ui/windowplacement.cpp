#include "ui/windowplacement.h"

#include "store/placement.h"
#include "ui/pointer.h"
#include "ui/windowsystem.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace velmora {

Resolution resolutionOf(const QWidget* window) {
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    return screen ? Resolution{screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()} : Resolution{};
}

namespace {
// Frame size beyond the client area; known once the window manager has framed
// the window, zero before.
QSize frameExtra(const QWidget* w) { return w->frameGeometry().size() - w->size(); }

bool inNormalState(const QWidget* w) {
    return !(w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// Whether the frame of a window is still to come: a top-level window with
// decorations that shows no frame yet.
bool frameUnknown(const QWidget* w) {
    return w->isWindow() && !(w->windowFlags() & Qt::FramelessWindowHint) && frameExtra(w).isNull();
}

// Gives the client area what `outer` leaves beside `frame`; a side of 0 or
// less stays. A fixed size is fixed anew, since resize() cannot change it.
void applyOuterSize(QWidget* window, QSize outer, QSize frame, QSize leastClient) {
    const QSize client = QSize(outer.width() > 0 ? outer.width() - frame.width() : window->width(),
                               outer.height() > 0 ? outer.height() - frame.height() : window->height())
                             .expandedTo(leastClient)
                             .expandedTo(QSize(1, 1));
    if (client == window->size()) return;
    if (window->minimumSize() == window->maximumSize()) window->setFixedSize(client);
    else window->resize(client);
}

// An outer size asked for before the window had its frame. The client area
// gets the whole size at first; once the frame is known it is taken off
// again, and the frame is put where the window was placed. Without this a
// placement restored before the window is shown would grow or move the
// window by its frame on every save and restore.
class OuterSizeKeeper final : public QObject {
public:
    explicit OuterSizeKeeper(QWidget* window) : QObject(window), m_window(window) {
        window->installEventFilter(this);
        // Qt may learn of the frame without any event of the window's (the
        // window manager announces it after the window moved into it): once
        // shown, the window is looked at again shortly, for a while.
        m_lookAgain.setInterval(kLookAgainMs);
        connect(&m_lookAgain, &QTimer::timeout, this, [this] {
            applyOnceFramed();
            if (++m_looks >= kLooks) finish();
        });
    }
    // The window's keeper, made when it has none; owned by the window.
    static OuterSizeKeeper* of(QWidget* window) {
        for (QObject* child : window->children()) {
            if (auto* keeper = dynamic_cast<OuterSizeKeeper*>(child); keeper && !keeper->m_done)
                return keeper;
        }
        return new OuterSizeKeeper(window);
    }
    void ask(int width, int height, QSize leastClient) {
        if (width > 0) m_outer.setWidth(width);
        if (height > 0) m_outer.setHeight(height);
        if (leastClient.isValid()) m_leastClient = leastClient;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_window || m_done) return false;
        switch (event->type()) {
        case QEvent::Hide:
            // Shown again later, the window is framed by then; what was
            // asked for its first showing no longer applies.
            finish();
            break;
        case QEvent::Show:
            // Where the frame is to go, as placed before the first showing.
            m_place = m_window->pos();
            m_lookAgain.start();
            applyOnceFramed();
            break;
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::WindowStateChange: applyOnceFramed(); break;
        default: break;
        }
        return false;
    }

private:
    static constexpr int kLookAgainMs = 20;
    static constexpr int kLooks = 100;

    void applyOnceFramed() {
        if (m_done) return;
        const QSize frame = frameExtra(m_window);
        // An unshown or not yet reparented window may report a frame of a
        // pixel at the wrong place; only a frame that holds the client area
        // is one.
        if (frame.isNull() || !m_window->frameGeometry().contains(m_window->geometry()) ||
            !inNormalState(m_window))
            return;
        if (m_applying) return;
        // A window manager that is still mapping the window may put back
        // the size it was mapped with, or put the client area where the
        // frame was to go (mutter and KWin do when busy): until the looks
        // run out, either is mended again when it comes back. Only these
        // exact sizes and places are mended; the user may well move the
        // window in the meantime.
        m_applying = true;
        if (!m_applied) {
            m_unframed = m_window->size();
            applyOuterSize(m_window, m_outer, frame, m_leastClient);
            m_applied = m_window->size();
        } else if (m_window->size() == m_unframed && m_unframed != *m_applied) {
            applyOuterSize(m_window, m_outer, frame, m_leastClient);
        }
        const QPoint frameOffset = m_window->geometry().topLeft() - m_window->frameGeometry().topLeft();
        if (m_place && !frameOffset.isNull() && m_window->pos() == *m_place - frameOffset)
            m_window->move(*m_place);
        m_applying = false;
        if (!m_lookAgain.isActive()) finish();
    }

    void finish() {
        m_done = true;
        m_lookAgain.stop();
        m_window->removeEventFilter(this);
        deleteLater();
    }

    QWidget* m_window;
    QTimer m_lookAgain;
    int m_looks = 0;
    std::optional<QSize> m_applied;  // the client size given for the frame
    QSize m_unframed;                // the client size before that
    std::optional<QPoint> m_place;   // the frame's top left when shown
    bool m_applying = false;
    QSize m_outer{0, 0};
    QSize m_leastClient;
    bool m_done = false;
};
}  // namespace

namespace {
Resolution resolutionOfScreen(const QScreen* screen) {
    return Resolution{screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()};
}

// The resolution a stored frame is read at: that of the screen it comes to
// lie on, found by reading it at each screen's resolution in turn; the
// window's own screen's when it lies on none (its monitor is gone, or only
// the size is stored).
Resolution resolutionForStored(const Placement& p, const QWidget* window) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect frame = pixelsFromPlacement(p, resolutionOfScreen(screen));
        const QPoint anchor = frame.width() > 0 && frame.height() > 0 ? frame.center() : frame.topLeft();
        if (screen->geometry().contains(anchor)) return resolutionOfScreen(screen);
    }
    return resolutionOf(window);
}

// The resolution a frame in pixels is stored at: that of the screen holding
// its centre, else the window's own screen's.
Resolution resolutionForFrame(const QRect& frame, const QWidget* window) {
    if (const QScreen* screen = QGuiApplication::screenAt(frame.center())) return resolutionOfScreen(screen);
    return resolutionOf(window);
}
}  // namespace

void setOuterSize(QWidget* window, int width, int height, QSize leastClient) {
    if (frameUnknown(window)) OuterSizeKeeper::of(window)->ask(width, height, leastClient);
    applyOuterSize(window, QSize(width, height), frameExtra(window), leastClient);
}

PlacementScope platformPlacementScope() {
    return onWayland() ? PlacementScope::SizeOnly : PlacementScope::Everything;
}

bool liesOffEveryScreen(const QWidget* window) {
    const QRect frame = window->frameGeometry();
    const QList<QScreen*> screens = QGuiApplication::screens();
    for (const QScreen* screen : screens)
        if (screen->geometry().intersects(frame)) return false;
    return !screens.isEmpty();
}

void savePlacement(SettingsStore& store, const QWidget* window, const QString& app, const QString& section,
                   const QString& key, PlacementScope scope, const std::optional<QRect>& outer) {
    if (scope == PlacementScope::Nothing) return;
    if (!inNormalState(window)) return;
    // The toolkit may not have learnt of the frame yet when the window
    // closes soon after it was framed: the display's own view comes first.
    const QRect frame = outer.value_or(window->frameGeometry());
    const Resolution dpi = resolutionForFrame(frame, window);
    if (scope == PlacementScope::SizeOnly) {
        // The position the compositor reports is its own business (0, 0 or
        // its shadow margin); the one stored from a desktop that lets the
        // program place windows stays for that desktop. The size is the
        // client area's: the frame is drawn by the toolkit itself on some
        // compositors and by the compositor on others, and restoring applies
        // the same client size, so the window cannot grow by its frame.
        const Placement client = placementFromPixels(QRect(QPoint(), window->size()), dpi);
        store.write(app, section, key,
                    withSizeKept(store.read(app, section, key), client.height, client.width));
        return;
    }
    store.write(app, section, key, formatPlacement(placementFromPixels(frame, dpi)));
}

void restorePlacement(const SettingsStore& store, QWidget* window, const QString& app, const QString& section,
                      const QString& key, PlacementScope scope) {
    if (scope == PlacementScope::Nothing) return;
    const QString text = store.read(app, section, key);
    const Placement p = scope == PlacementScope::SizeOnly ? parseSizeFields(text) : parsePlacement(text);
    if (p.state == 0) window->setWindowState(Qt::WindowNoState);
    else if (p.state == 1) window->setWindowState(Qt::WindowMinimized);
    else if (p.state == 2) window->setWindowState(Qt::WindowMaximized);
    if (!inNormalState(window)) return;
    const QRect stored = pixelsFromPlacement(p, resolutionForStored(p, window));
    if (scope == PlacementScope::Everything) {
        const QPoint at = window->frameGeometry().topLeft();
        if (p.top >= 0 || p.left >= 0)
            window->move(p.left >= 0 ? stored.left() : at.x(), p.top >= 0 ? stored.top() : at.y());
    }
    // A window of fixed size has the size its content needs.
    if (window->minimumSize() == window->maximumSize()) return;
    if (scope == PlacementScope::SizeOnly) {
        // The client size, as saved.
        window->resize(p.width > 0 ? stored.width() : window->width(),
                       p.height > 0 ? stored.height() : window->height());
        return;
    }
    if (p.width > 0 || p.height > 0)
        setOuterSize(window, p.width > 0 ? stored.width() : 0, p.height > 0 ? stored.height() : 0);
}

QSize outerSize(const QWidget* window, const QMargins& expectedFrame) {
    // A window that was never shown has no frame, but its frame geometry is
    // then made of an empty rectangle's edges and comes out a pixel short on
    // each side: it would pass for a framed window.
    const QSize framed = window->frameGeometry().size();
    if (window->testAttribute(Qt::WA_WState_Created) && framed != window->size()) return framed;
    return window->size().grownBy(expectedFrame);
}

QPoint centredPosition(QSize outer, const QRect& area, double verticalAt) {
    const double left = area.left() + (area.width() - outer.width()) / 2.0;
    const double top = area.top() + area.height() * verticalAt - outer.height() / 2.0;
    return {int(std::lround(left)), int(std::lround(top))};
}

void centerOverOwner(QWidget* window, const QWidget* owner) {
    setMousePointer(MousePointer::ArrowBusy);
    const QRect o = owner->frameGeometry();
    // Measured before it is shown, the window has no frame yet; the window
    // manager gives it the owner's, and leaving it out would put the window
    // half a title bar too low.
    const QMargins ownerFrame(owner->geometry().left() - o.left(), owner->geometry().top() - o.top(),
                              o.right() - owner->geometry().right(), o.bottom() - owner->geometry().bottom());
    window->move(centredPosition(outerSize(window, ownerFrame), o));
    setMousePointer(MousePointer::Default);
}

QPoint centredOnScreen(QSize outer, const QRect& screen) {
    return centredPosition(outer, screen, kScreenCentreHeight);
}

void centerOnScreen(QWidget* window, const std::optional<QMargins>& expectedFrame) {
    setMousePointer(MousePointer::ArrowBusy);
    const QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect s = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    QPoint at = centredOnScreen(outerSize(window, expectedFrame.value_or(QMargins())), s);
    // A native window that has no frame yet is moved by its client area, and
    // the window manager then puts the frame around it where it stands: the
    // client goes inside the frame that is to come.
    const bool framed = window->frameGeometry().size() != window->size();
    if (!framed && expectedFrame && window->testAttribute(Qt::WA_WState_Created))
        at += QPoint(expectedFrame->left(), expectedFrame->top());
    window->move(at);
    setMousePointer(MousePointer::Default);
}

}  // namespace velmora
