#pragma once
// Sizes that windows take from the user's font and the style rather than
// from numbers of their own: a font enlarged for a heading or a sign, and a
// text box as wide as the longest value it is meant for.

#include <QFont>
#include <QSize>

class QLineEdit;
class QString;

namespace velmora {

// `font` at `factor` times its size, whether it is given in points or, as
// some desktops do, in pixels (then at least 1 pixel).
QFont enlargedFont(const QFont& font, double factor);

// The size at which `edit`, in its font and style, shows `text` whole with
// the cursor after it: for a box whose width is meant for its longest value
// rather than for Qt's general-purpose default.
QSize lineEditSizeFor(const QLineEdit* edit, const QString& text);

}  // namespace velmora
