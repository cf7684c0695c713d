#pragma once
// A borderless pop-up window that closes when the user clicks elsewhere and frees itself when closed.

#include <QtWidgets/QWidget>
#include <functional>

namespace vekora {

class TvekPopupForm : public QWidget {
public:
    explicit TvekPopupForm(QWidget* AOwner);
    ~TvekPopupForm() override;
    // Runs when the window goes, whichever way it closed.
    std::function<void()> OnDestroy;
};

} // namespace vekora
