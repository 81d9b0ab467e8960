#pragma once
// The progress of a running Install: how many of the entries have been
// looked at, as a count and a bar, and Cancel. Not modal: the main window
// keeps its own controls disabled meanwhile, and a modal one would have Qt
// handle events inside setValue(). It appears only once the work has taken
// longer than kShowAfterMs, so that a small Install looks as it always did.
//
// The controls are named progressLabel, progressBar and cancelButton.

#include <QDialog>
#include <QTimer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace velmora {

class InstallProgress : public QDialog {
    Q_OBJECT
public:
    static constexpr int kShowAfterMs = 400;

    explicit InstallProgress(QWidget* owner);

    // The work has begun: shown after kShowAfterMs unless ended before.
    void begin();
    // `done` of `total` entries looked at.
    void setProgress(int done, int total);
    // The work is over: hidden, and it stays so.
    void end();

signals:
    // Cancel pressed, Escape, or the window closed while the work goes on.
    void cancelRequested();

protected:
    void reject() override;

private:
    QLabel* const m_label;
    QProgressBar* const m_bar;
    QPushButton* const m_cancel;
    QTimer m_showLater;
    bool m_running = false;
};

}  // namespace velmora
