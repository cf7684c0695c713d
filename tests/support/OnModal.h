#pragma once
// Answers the next modal dialog of a test: when it is of type T, Act runs on it (and closes it as it
// chooses); any other modal form is closed with mrAbort, so that a wrong dialog never hangs the test.

#include "core/platform/vekForm.h"
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <functional>
#include <memory>

namespace vek_test {

// Runs Act on the modal dialog of type T once it is up; the flag tells whether such a dialog came up.
template <class T> std::shared_ptr<bool> OnModal(std::function<void(T*)> Act) {
    auto Seen = std::make_shared<bool>(false);
    QTimer::singleShot(0, [Seen, Act] {
        auto* Dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
        if (Dialog == nullptr) {
            if (auto* Other = dynamic_cast<vekora::TvekForm*>(QApplication::activeModalWidget()))
                Other->SetModalResult(vekora::mrAbort);
            return;
        }
        *Seen = true;
        Act(Dialog);
    });
    return Seen;
}

} // namespace vek_test
