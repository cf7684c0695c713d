#include "core/platform/vekForm.h"

#include "core/platform/vekQtDialogs.h"
#include "core/platform/vekUtils.h"
#include "rtl/IniFiles.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QScopedValueRollback>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QLayout>
#include <QtWidgets/QToolBar>
#include <algorithm>

namespace vekora {

namespace {
namespace vekform_settings {
QString& IniFileName() {
    static QString Name;
    return Name;
}
// How much of a window must lie on a screen for the user to reach it; a window smaller than this
// must lie on it whole.
constexpr int ReachableExtent = 32;
} // namespace vekform_settings
} // namespace

QString vekDefaultIniFileName() {
    return QDir::homePath() + QStringLiteral("/VekoraFMX.config");
}

QString vekIniFileName() {
    const QString& Name = vekform_settings::IniFileName();
    return Name.isEmpty() ? vekDefaultIniFileName() : Name;
}

void vekSetIniFileName(const QString& FileName) {
    vekform_settings::IniFileName() = FileName;
}

std::unique_ptr<TMemIniFile> vekOpenIniFile(const QString& FileName) {
    return std::make_unique<TMemIniFile>(FileName.isEmpty() ? vekIniFileName() : FileName);
}

TvekForm::TvekForm(QWidget* Parent, Qt::WindowFlags Flags) : QDialog(Parent, Flags) {}

TvekForm::~TvekForm() {
    // A window freed while shown never passes through setVisible(false) of this class.
    if (FStorePosition && isVisible()) {
        try {
            SavePosition();
        } catch (const std::exception& E) {
            vekErrorMsg(QString::fromUtf8(E.what()));
        }
    }
    EndSession();
}

void TvekForm::BeginSesssion() {
    FSession = true;
}

void TvekForm::EndSession() {
    FSession = false;
}

void TvekForm::PeekLastModalResult() {
    if (FSession) QCoreApplication::processEvents();
}

TModalResult TvekForm::ShowModal() {
    BeginSesssion();
    FFormClosed = false;
    FModalResult = mrNone;
    exec();
    EndSession();
    if (FModalResult == mrNone) FModalResult = mrCancel;
    return FModalResult;
}

void TvekForm::SetModalResult(TModalResult Value) {
    FModalResult = Value;
    // A handler that sets a result while the form is being closed only changes the result it closes
    // with: asking again would never end.
    if (Value == mrNone || !isVisible() || FClosing) return;
    // A result closes the form as any other close does: the close-query handlers may refuse (a dialog
    // checking its input on OK), and the form then stays open without a result.
    {
        const QScopedValueRollback Closing(FClosing, true);
        try {
            if (!CloseQuery()) {
                FModalResult = mrNone;
                return;
            }
            DoClose();
        } catch (const std::exception& E) {
            FModalResult = mrNone;
            vekErrorMsg(QString::fromUtf8(E.what()));
            return;
        }
    }
    if (FFormClosed) done(FModalResult);
}

bool TvekForm::CloseQuery() {
    if (FFormClosed) return true;
    bool CanClose = true;
    if (OnCloseQuery) OnCloseQuery(this, CanClose);
    return CanClose;
}

void TvekForm::DoClose() {
    if (FFormClosed) return;
    if (OnClose) OnClose(this);
    if (FModalResult != mrNone) FFormClosed = true;
    EndSession();
    QCoreApplication::processEvents();
}

void TvekForm::closeEvent(QCloseEvent* Event) {
    // An exception never leaves an event handler: it is reported and the window stays open.
    const QScopedValueRollback Closing(FClosing, true);
    try {
        if (!CloseQuery()) {
            Event->ignore();
            return;
        }
        if (FModalResult == mrNone) FModalResult = mrCancel;
        DoClose();
        Event->accept();
        QDialog::closeEvent(Event);
    } catch (const std::exception& E) {
        Event->ignore();
        vekErrorMsg(QString::fromUtf8(E.what()));
    }
}

void TvekForm::SavePosition() {
    std::unique_ptr<TMemIniFile> Ini = vekOpenIniFile(FIniFile);
    vekSaveFormPosition(Ini.get(), this);
    Ini->UpdateFile();
}

void TvekForm::RestorePosition() {
    std::unique_ptr<TMemIniFile> Ini = vekOpenIniFile(FIniFile);
    vekRestoreFormPosition(Ini.get(), this);
    if (!(windowState() & Qt::WindowMaximized)) KeepOnScreen();
}

void TvekForm::KeepOnScreen() {
    // A position saved on a monitor that is gone would open the window where nobody can see it.
    const QList<QScreen*> Screens = QGuiApplication::screens();
    if (Screens.isEmpty()) return;
    const QRect Bounds = frameGeometry();
    const int NeedWidth = std::min(Bounds.width(), vekform_settings::ReachableExtent);
    const int NeedHeight = std::min(Bounds.height(), vekform_settings::ReachableExtent);
    for (const QScreen* Screen : Screens) {
        const QRect Shared = Screen->geometry().intersected(Bounds);
        if (Shared.width() >= NeedWidth && Shared.height() >= NeedHeight) return;
    }
    const QRect Available = QGuiApplication::primaryScreen()->availableGeometry();
    QRect Moved = Bounds;
    Moved.moveCenter(Available.center());
    move(std::max(Moved.left(), Available.left()), std::max(Moved.top(), Available.top()));
}

void TvekForm::setVisible(bool Visible) {
    // Settings trouble must not keep a dialog from opening or closing: it is reported and the window
    // goes on with the position it has.
    if (FStorePosition && Visible != isVisible()) {
        try {
            if (Visible)
                RestorePosition();
            else
                SavePosition();
        } catch (const std::exception& E) {
            vekErrorMsg(QString::fromUtf8(E.what()));
        }
    }
    if (Visible && !isVisible()) {
        // The frame elides a title wider than the window ("Select R... Datasets").
        int Need = vekTitleFitWidth(this);
        // The size Qt would give at the show, so the title is measured against it.
        if (!testAttribute(Qt::WA_Resized)) adjustSize();
        // Nor may a tool bar hide its last buttons (OK among them) behind its arrow.
        const QMargins Margins = layout() != nullptr ? layout()->contentsMargins() : QMargins();
        for (const QToolBar* Bar : findChildren<QToolBar*>())
            if (Bar->orientation() == Qt::Horizontal && Bar->window() == this && !Bar->isHidden())
                Need = std::max(Need, Bar->sizeHint().width() + Margins.left() + Margins.right());
        // An explicit minimum would take the place of the layout's own: the window only grows.
        if (width() < Need) {
            setMaximumWidth(std::max(maximumWidth(), Need));
            resize(Need, height());
        }
    }
    QDialog::setVisible(Visible);
}

void TvekForm::reject() {
    // Escape and the window's close button come here: they ask CloseQuery like any other close.
    const QScopedValueRollback Closing(FClosing, true);
    try {
        if (!CloseQuery()) return;
        if (FModalResult == mrNone) FModalResult = mrCancel;
        DoClose();
    } catch (const std::exception& E) {
        vekErrorMsg(QString::fromUtf8(E.what()));
        return;
    }
    QDialog::reject();
}

void vekCenterOnScreen(QWidget* Window) {
    const QScreen* Screen = QGuiApplication::primaryScreen();
    if (Screen == nullptr) return;
    QRect R = Window->frameGeometry();
    R.moveCenter(Screen->availableGeometry().center());
    Window->move(R.topLeft());
}

} // namespace vekora
