// The guard around code run from Qt event handlers: whatever the code raises is shown once through
// the dialog service and stops there, also when showing it fails.

#include "core/platform/vekGuard.h"
#include "rtl/Dialogs.h"
#include "rtl/SysUtils.h"
#include "tests/support/RecordingDialogs.h"
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace vekora;

namespace {

// Installs a dialog service for one test and puts the old one back.
class DialogsScope {
public:
    explicit DialogsScope(std::unique_ptr<TDialogService> Service)
        : FOld(SetDialogService(std::move(Service))) {}
    ~DialogsScope() { SetDialogService(std::move(FOld)); }

private:
    std::unique_ptr<TDialogService> FOld;
};

// A dialog service whose message box itself fails.
class FailingDialogs : public TRecordingDialogs {
public:
    TModalResult MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        throw std::runtime_error("no room for a message box");
    }
};

} // namespace

TEST(EventGuard, ReportsWhatTheBodyRaisesOnceAndStopsIt) {
    const struct {
        const char* What;
        std::function<void()> Body;
        bool Result;
        QString Message;
    } Cases[] = {
        {"nothing raised", [] {}, true, QString()},
        {"library error", [] { throw EConvertError(QStringLiteral("'x' is not a valid number")); }, false,
         QStringLiteral("'x' is not a valid number")},
        {"standard error", [] { throw std::runtime_error("out of range \xc3\xa9"); }, false,
         QStringLiteral("out of range \u00e9")},
        {"anything else", [] { throw 42; }, false, QStringLiteral("An error of unknown kind")},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        auto Dialogs = std::make_unique<TRecordingDialogs>();
        TRecordingDialogs* Seen = Dialogs.get();
        DialogsScope Scope(std::move(Dialogs));
        EXPECT_EQ(vekGuard(C.Body), C.Result);
        EXPECT_EQ(Seen->Messages, C.Message.isEmpty() ? QStringList() : QStringList{C.Message});
    }
}

TEST(EventGuard, AnErrorHandlerThatFailsRaisesNothing) {
    DialogsScope Scope(std::make_unique<FailingDialogs>());
    bool Raised = false;
    try {
        EXPECT_FALSE(vekGuard([] { throw Exception(QStringLiteral("first failure")); }));
    } catch (...) {
        Raised = true;
    }
    EXPECT_FALSE(Raised);
}
