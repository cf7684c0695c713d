// The designer's file commands: open (from a name, a recent-file entry or the open dialog), save and
// save as, exit and the search commands, the recent-file list with its File menu entries, and the list
// of templates a report may inherit from.

#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include "designer/vekInsp.h"
#include "rtl/Dialogs.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtGui/QAction>
#include <QtWidgets/QMenu>
#include <algorithm>

namespace vekora {

namespace {

constexpr int MaxRecentFiles = 8;

// Puts the report's silent mode back on every way out of a load.
class TSilentModeScope {
public:
    explicit TSilentModeScope(TvekReport* Report)
        : FOptions(Report->EngineOptions()), FSaved(FOptions->NewSilentMode) {
        FOptions->NewSilentMode = simMessageBoxes;
    }
    ~TSilentModeScope() { FOptions->NewSilentMode = FSaved; }
    TSilentModeScope(const TSilentModeScope&) = delete;
    TSilentModeScope& operator=(const TSilentModeScope&) = delete;

private:
    TvekEngineOptions* FOptions;
    TvekSilentMode FSaved;
};

} // namespace

void TvekDesignerForm::BuildFileCommands() {
    const auto Build = [this](const char* Name, auto&& Handler) {
        QAction* A = Action(QLatin1String(Name));
        if (A == nullptr) return;
        FBuilt.insert(QLatin1String(Name), true);
        A->setEnabled(true);
        connect(A, &QAction::triggered, this, [Handler] { vekGuard(Handler); });
    };
    // The menu and the buttons are not the window itself: they never use the host's file events.
    Build("OpenMI", [this] { OpenCmdExecute(false); });
    Build("OpenB", [this] { OpenCmdExecute(false); });
    Build("SaveMI", [this] { SaveCmdExecute(false); });
    Build("SaveB", [this] { SaveCmdExecute(false); });
    Build("SaveAsMI", [this] { SaveAsCmdExecute(false); });
    Build("ExitMI", [this] { ExitCmdExecute(); });
    Build("FindMI", [this] { FindOrReplace(false); });
    Build("ReplaceMI", [this] { FindOrReplace(true); });
    Build("FindNextMI", [this] { FindText(); });
    EnableByRestriction(QStringLiteral("OpenB"), drDontLoadReport);
    // Find Next waits for a first search.
    Action(QStringLiteral("FindNextMI"))->setEnabled(false);
    UpdateRecentFiles(QString());
}

// --- the commands ---------------------------------------------------------------------------------------

bool TvekDesignerForm::SaveCmdExecute(bool FromWindow) {
    // A value typed into the inspector is committed before the report is written.
    if (FInspector != nullptr) FInspector->SetItemIndex(FInspector->ItemIndex());
    return CheckOp(drDontSaveReport) && SaveFile(false, FromWindow);
}

bool TvekDesignerForm::SaveAsCmdExecute(bool FromWindow) {
    if (FInspector != nullptr) FInspector->SetItemIndex(FInspector->ItemIndex());
    return CheckOp(drDontSaveReport) && SaveFile(true, FromWindow);
}

void TvekDesignerForm::OpenCmdExecute(bool FromWindow) {
    if (CheckOp(drDontLoadReport)) LoadFile(QString(), FromWindow);
}

void TvekDesignerForm::OpenRecentFile(const QString& FileName) {
    if (CheckOp(drDontLoadReport)) LoadFile(FileName, true);
}

void TvekDesignerForm::ExitCmdExecute() {
    close();
}

// --- loading --------------------------------------------------------------------------------------------

bool TvekDesignerForm::OfferToSave(bool UseEvents) {
    if (!Modified()) return true;
    const TModalResult Answer = AskSave();
    if (Answer == mrCancel) return false;
    // A save that failed or was cancelled keeps the report shown, so its changes are not lost.
    return Answer != mrYes || SaveFile(false, UseEvents);
}

bool TvekDesignerForm::LoadFile(const QString& FileName, bool UseEvents) {
    TvekReport* R = Report();
    const TSilentModeScope Silent(R);
    TvekDesigner* Comp = DesignerComponent();
    QString Name = FileName;
    if (Name.isEmpty()) {
        if (UseEvents && Comp != nullptr && Comp->OnLoadReport) {
            // The host's handler decides; it offers to save itself when it wants to.
            Lock();
            const bool Loaded = Comp->OnLoadReport(R);
            if (Loaded)
                ReloadReport();
            else
                ReloadPages(-2);
            return Loaded;
        }
        TFileDialogParams Params;
        Params.Filter = FOpenDialogFilter.isEmpty() ? vekResources().Get(QStringLiteral("dsRepFilter"))
                                                    : FOpenDialogFilter;
        Params.DefaultExt = FTemplateExt;
        Params.FileMustExist = true;
        if (Comp != nullptr) Params.InitialDir = Comp->OpenDir;
        const bool Chosen = DialogService().OpenFileDialog(Params);
        PeekLastModalResult();
        if (!Chosen || Params.FileName.isEmpty()) return false;
        Name = Params.FileName;
    }
    if (!OfferToSave(UseEvents)) return false;
    if (UseEvents && !FileName.isEmpty() && Comp != nullptr && Comp->OnLoadRecentReport) {
        Lock();
        const bool Loaded = Comp->OnLoadRecentReport(R, Name);
        if (Loaded)
            ReloadReport();
        else
            ReloadPages(-2);
        return Loaded;
    }
    // The file is read into a scratch report first: one that fails leaves the shown report as it was.
    TMemoryStream Stream;
    try {
        TvekReport Scratch;
        if (!Scratch.LoadFromFile(Name)) {
            vekErrorMsg(vekResources().Get(QStringLiteral("dsCantLoad")));
            return false;
        }
        // A file that is no template: the report core has said why, through its error list.
        if (!Scratch.StreamLoaded()) return false;
        Scratch.SaveToStream(&Stream);
    } catch (const std::exception& E) {
        vekErrorMsg(QString::fromUtf8(E.what()));
        return false;
    }
    Stream.Seek(0, soBeginning);
    Lock();
    R->SetReloading(true);
    try {
        R->LoadFromStream(&Stream);
    } catch (...) {
        R->SetReloading(false);
        ReloadReport();
        throw;
    }
    R->SetReloading(false);
    R->SetFileName(Name);
    ReloadReport();
    RememberFileOnDisk();
    return true;
}

// --- the file on disk -----------------------------------------------------------------------------------

namespace {

// The file's bytes as a digest; empty when it cannot be read (a file not there yet).
QByteArray DigestOf(const QString& FileName) {
    QFile F(FileName);
    if (FileName.isEmpty() || !F.open(QIODevice::ReadOnly)) return QByteArray();
    QCryptographicHash Hash(QCryptographicHash::Sha256);
    Hash.addData(&F);
    return Hash.result();
}

} // namespace

void TvekDesignerForm::RememberFileOnDisk() {
    FDiskFile = Report()->FileName();
    FDiskDigest = DigestOf(FDiskFile);
}

bool TvekDesignerForm::OverwriteAllowed(const QString& FileName) {
    // A file this window never read or wrote has nothing of its own to lose here.
    if (FileName != FDiskFile) return true;
    const QByteArray Now = DigestOf(FileName);
    if (Now.isEmpty() || Now == FDiskDigest) return true;
    const QString Text =
        vekResources().Get(QStringLiteral("dsFileChanged")).replace(QStringLiteral("%s"), FileName);
    return vekConfirmMsg(Text, mbYesNo) == mrYes;
}

// --- recent files ---------------------------------------------------------------------------------------

void TvekDesignerForm::UpdateRecentFiles(const QString& FileName) {
    if (FRecentFiles == nullptr) return;
    if (!FileName.isEmpty()) {
        // Names differing in case are different files here.
        for (int I = FRecentFiles->Count() - 1; I >= 0; --I)
            if (FRecentFiles->Strings(I) == FileName) FRecentFiles->Delete(I);
        FRecentFiles->Add(FileName);
    }
    while (FRecentFiles->Count() > MaxRecentFiles) FRecentFiles->Delete(0);
    // The entries are made again from the list each time, never added beside the old ones.
    // An entry may be the one whose click runs this very rebuild: it goes once the click is over.
    for (QAction* A : FRecentActions) {
        FFileMenu->removeAction(A);
        A->deleteLater();
    }
    FRecentActions.clear();
    if (!CheckOp(drDontShowRecentFiles) || FRecentFiles->Count() == 0) return;
    QAction* Exit = Action(QStringLiteral("ExitMI"));
    const auto Insert = [this, Exit](QAction* A) {
        FFileMenu->insertAction(Exit, A);
        FRecentActions.append(A);
    };
    for (int I = FRecentFiles->Count() - 1; I >= 0; --I) {
        auto* A = new QAction(FRecentFiles->Strings(I), FFileMenu);
        A->setProperty("Tag", 100);
        const QString Name = FRecentFiles->Strings(I);
        connect(A, &QAction::triggered, this, [this, Name] { vekGuard([&] { OpenRecentFile(Name); }); });
        Insert(A);
    }
    auto* Separator = new QAction(FFileMenu);
    Separator->setSeparator(true);
    Insert(Separator);
}

QList<QAction*> TvekDesignerForm::RecentFileActions() const {
    QList<QAction*> Result;
    for (QAction* A : FRecentActions)
        if (!A->isSeparator()) Result << A;
    return Result;
}

// --- the template list ------------------------------------------------------------------------------------

QString TvekDesignerForm::NormalDir(const QString& Dir) {
    if (Dir.isEmpty() || Dir.endsWith(u'/')) return Dir;
    return Dir + u'/';
}

void TvekDesignerForm::GetTemplateList(TStrings* List) {
    GetTemplateList(List, FTemplatePath);
}

void TvekDesignerForm::GetTemplateList(TStrings* List, const QString& TemplateFolder) {
    List->Clear();
    const TvekDesigner* Comp = DesignerComponent();
    if (Comp != nullptr && Comp->OnGetTemplateList) {
        Comp->OnGetTemplateList(List);
        return;
    }
    QString Folder = TemplateFolder.trimmed();
    if (Folder.isEmpty() || Folder == u'.') Folder = QCoreApplication::applicationDirPath();
    Folder = NormalDir(Folder);
    const QString Ext = FTemplateExt.isEmpty() ? QStringLiteral("vk3") : FTemplateExt;
    QStringList Names;
    for (const QFileInfo& F : QDir(Folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        if (F.isFile() && F.suffix().compare(Ext, Qt::CaseInsensitive) == 0) Names << F.fileName();
    // The order of the folder listing is the file system's; the dialog shows them sorted as a person
    // reads them, capitals beside small letters.
    std::sort(Names.begin(), Names.end(), [](const QString& A, const QString& B) {
        const int C = A.compare(B, Qt::CaseInsensitive);
        return C != 0 ? C < 0 : A < B;
    });
    for (const QString& N : Names) List->Add(Folder + N);
}

} // namespace vekora
