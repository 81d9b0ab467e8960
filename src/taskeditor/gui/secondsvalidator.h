#pragma once
// The number boxes of the task editor take a number of seconds and nothing
// else, however the text arrives (typed, pasted, dropped, composed by an
// input method): the task editor's rules for seconds (taskrules.h) as a
// validator.

#include <QValidator>

namespace velmora {

class SecondsValidator final : public QValidator {
    Q_OBJECT
public:
    explicit SecondsValidator(QObject* parent = nullptr) : QValidator(parent) {}

    // The text after the seconds clamp (clampSeconds()): a number above the
    // longest wait becomes that wait, a negative number nothing, and the
    // cursor then stands at the end. What remains must be digits only
    // (acceptSecondsChar()), or the change is Invalid and the box keeps its
    // text. Empty is Intermediate, digits Acceptable.
    State validate(QString& input, int& pos) const override;
};

}  // namespace velmora
