#pragma once
// A borderless pop-up window that closes when the user clicks elsewhere and frees itself when closed.

#include <QtWidgets/QWidget>

namespace vekora {

class TvekPopupForm : public QWidget {
public:
    explicit TvekPopupForm(QWidget* AOwner);
};

} // namespace vekora
