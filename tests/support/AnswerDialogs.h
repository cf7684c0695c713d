#pragma once
// Answers the dialog pages a report shows while it builds: each page that appears gets the test's
// answers (Fill) and is then closed with the given modal result.

#include "core/objects/vekDialogControls.h"
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <functional>
#include <utility>

namespace vek_test {

class TDialogAnswerer {
public:
    explicit TDialogAnswerer(int Result = vekora::mrOk, std::function<void()> Fill = nullptr)
        : FResult(Result), FFill(std::move(Fill)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Answer(); });
        FTimer.start(10);
    }
    // The number of pages answered.
    int Answered() const { return FAnswered; }

private:
    void Answer() {
        for (QWidget* W : QApplication::topLevelWidgets()) {
            auto* Form = qobject_cast<vekora::TvekDialogForm*>(W);
            // Only a page shown modally waits for an answer.
            if (Form == nullptr || !Form->isVisible() || !Form->SessionOpen()) continue;
            ++FAnswered;
            if (FFill) FFill();
            if (Form->isVisible()) Form->SetModalResult(FResult);
            return;
        }
    }
    QTimer FTimer;
    int FResult;
    std::function<void()> FFill;
    int FAnswered = 0;
};

} // namespace vek_test
