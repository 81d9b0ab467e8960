#pragma once
// Where windows stand and how large they are: savePlacement and
// restorePlacement through the placement text kept in the settings store,
// centring, and the outer size of a window whose frame is still to come.
// Everything here is in pixels; the stored text is in twips, converted by
// the store's placement functions at the resolution of the window's screen.

#include "store/placement.h"
#include "store/settingsstore.h"

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QWidget;

namespace velmora {

// The logical resolution of the screen `window` is on (of the primary screen
// while it is on none): what its stored placement is converted with.
Resolution resolutionOf(const QWidget* window);

// How much of a placement the window system leaves to the program.
enum class PlacementScope {
    Everything,  // position and size
    SizeOnly,    // the window system places windows itself (native Wayland)
    Nothing,     // the window was never seen on a real screen
};
// Everything, except SizeOnly on native Wayland.
PlacementScope platformPlacementScope();

// Writes top, left, height and width (frame included) in twips of the
// window's screen and state 0 —
// only when the window is in the normal state; otherwise the stored text stays.
// SizeOnly keeps the stored position as it is and writes the size of the
// client area, frame excluded; Nothing writes nothing. `outer`, when given,
// is the framed window as the display has it, and is taken instead of the
// toolkit's idea of it.
void savePlacement(SettingsStore& store, const QWidget* window, const QString& app, const QString& section,
                   const QString& key, PlacementScope scope = platformPlacementScope(),
                   const std::optional<QRect>& outer = std::nullopt);

// Reads the text back: a state 0..2 is applied; in the normal state a
// non-negative top and left and a positive height and width are applied,
// converted at the resolution of the screen the stored frame lies on (the
// window's own screen when it lies on none). The text names no screen: a
// frame whose middle, read at each screen's resolution, lies on more than
// one of them is read at the first in the system's order of screens,
// the size only to a window whose size is not fixed. SizeOnly applies the
// state and the size, as the size of the client area, whatever the position
// fields hold.
void restorePlacement(const SettingsStore& store, QWidget* window, const QString& app, const QString& section,
                      const QString& key, PlacementScope scope = platformPlacementScope());

// Whether no part of the window's frame lies on any screen, as when the
// monitor that held it is gone.
bool liesOffEveryScreen(const QWidget* window);

// Gives `window` an outer width and height in pixels, frame included; a side
// given as 0 or less stays as it is. The client area never becomes smaller
// than `leastClient`, and a window whose size is fixed stays fixed, at the
// new size. Before the window manager has framed the window (it is not shown
// yet) the client area takes the whole outer size; once the frame is known
// (the first show, move, resize or state change in the normal state that
// shows one) the frame is taken off again, unless the window was hidden
// meanwhile. Calls made before that add to what is asked.
void setOuterSize(QWidget* window, int width, int height, QSize leastClient = QSize());

// The outer size of `window`: its frame once the window manager has framed
// it, before that its client area grown by `expectedFrame`.
QSize outerSize(const QWidget* window, const QMargins& expectedFrame = {});

// The one centring rule of every window: the top-left corner of a frame of
// size `outer` centred across `area`, with its vertical centre at
// `verticalAt` of the area's height (0.5: the middle). Pixels, rounded to
// the nearest pixel (halves away from zero), no clamping.
QPoint centredPosition(QSize outer, const QRect& area, double verticalAt = 0.5);

// How high windows centred on a screen have their vertical centre: a little
// above the middle, where the eye expects a window that asks for attention.
inline constexpr double kScreenCentreHeight = 0.425;

// Centres `window` over `owner`'s frame; arrow-with-hourglass meanwhile. A
// window not framed yet is taken to get the same frame as its owner has.
void centerOverOwner(QWidget* window, const QWidget* owner);

// centredPosition() on `screen` at kScreenCentreHeight, in the screen's
// coordinates.
QPoint centredOnScreen(QSize outer, const QRect& screen);

// Centres `window` horizontally on the screen with its vertical centre at
// 42.5 % of the screen height; arrow-with-hourglass meanwhile. The frame is
// measured once the window is framed; before that `expectedFrame` stands in
// for it (none given: no frame).
void centerOnScreen(QWidget* window, const std::optional<QMargins>& expectedFrame = std::nullopt);

}  // namespace velmora
