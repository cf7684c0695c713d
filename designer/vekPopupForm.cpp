/*
 * Sets up a frameless popup that leaves the active window active; closing deletes it, so allocate
 * it with new.
 */
#include "designer/vekPopupForm.h"

namespace vekora {

TvekPopupForm::TvekPopupForm(QWidget* AOwner) : QWidget(AOwner, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("vekPopupForm"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowTitle(QStringLiteral(" "));
}

} // namespace vekora
