#include "taskeditor/gui/secondsvalidator.h"

#include "taskeditor/taskrules.h"

#include <algorithm>

namespace velmora {

QValidator::State SecondsValidator::validate(QString& input, int& pos) const {
    // Clamped first: pasted "-5" or "99999" is a number, just out of range.
    const QString clamped = clampSeconds(input);
    const QList<uint> characters = QStringView(clamped).toUcs4();
    // acceptSecondsChar() lets control characters pass because a text box
    // never inserts them when typed; a pasted one would stay.
    const bool digits = std::all_of(characters.begin(), characters.end(),
                                    [](uint c) { return QChar::isPrint(c) && acceptSecondsChar(c); });
    if (!digits) return Invalid;
    if (clamped != input) {
        input = clamped;
        pos = int(input.size());
    }
    return input.isEmpty() ? Intermediate : Acceptable;
}

}  // namespace velmora
