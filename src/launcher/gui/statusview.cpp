#include "launcher/gui/statusview.h"

#include "launcher/gui/launchwindow.h"
#include "ui/pointer.h"

#include <QWidget>

namespace velmora {

StatusView::StatusView(LaunchWindow& form, QWidget* captionWindow)
    : m_form(form), m_captionWindow(captionWindow) {}

void StatusView::setStatusText(const QString& text) { m_form.setLabelText(text); }

void StatusView::setCaption(const QString& caption) {
    if (m_captionWindow) m_captionWindow->setWindowTitle(caption);
}

void StatusView::setBusyPointer(bool busy) { showBusyPointer(busy); }

}  // namespace velmora
