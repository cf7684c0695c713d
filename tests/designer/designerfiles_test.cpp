// The designer's file commands: open through the dialog service, the save question before a load,
// broken templates, a save and reload of what was designed, the recent-file list, and the template
// list with its folder rule.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "rtl/Dialogs.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTabBar>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Answers messages with Answer; the open and save dialogs give OpenName and SaveName (cancelled while
// empty) and keep what they were asked.
class TFileDialogs : public TDialogService {
public:
    TModalResult MessageDlg(const QString& Msg, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        Messages << Msg;
        return Answer;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams& Params) override {
        Opened << Params;
        Params.FileName = OpenName;
        return !OpenName.isEmpty();
    }
    bool SaveFileDialog(TFileDialogParams& Params) override {
        Saved << Params;
        Params.FileName = SaveName;
        if (SaveFilter > 0) Params.FilterIndex = SaveFilter;
        return !SaveName.isEmpty();
    }
    bool PrintDialog(TPrintDialogParams&) override { return false; }
    TModalResult Answer = mrNo;
    QString OpenName, SaveName;
    int SaveFilter = 0;
    QStringList Messages;
    QList<TFileDialogParams> Opened, Saved;
};

struct TFileDialogsScope {
    TFileDialogs* Service;
    std::unique_ptr<TDialogService> Previous;
    TFileDialogsScope() {
        auto S = std::make_unique<TFileDialogs>();
        Service = S.get();
        Previous = SetDialogService(std::move(S));
    }
    ~TFileDialogsScope() { SetDialogService(std::move(Previous)); }
    TFileDialogs* operator->() { return Service; }
};

// A designer (not shown) on a report with a data page and two report pages.
struct TFilesRig {
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    TFilesRig() {
        (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
        for (const char* Name : {"Page1", "Page2"})
            (new TvekReportPage(&Report))->SetName(QLatin1String(Name));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
    }
    TvekDesignerForm* operator->() { return Form.get(); }
};

QStringList Tabs(TvekDesignerForm& Form) {
    QStringList Captions;
    for (int I = 0; I < Form.Tabs()->count(); ++I) Captions << Form.Tabs()->tabText(I);
    return Captions;
}

// The report as its template, without the time of the last save.
QByteArray Saved(TvekReport& Report) {
    TMemoryStream Stream;
    Report.SaveToStream(&Stream);
    QString Text = QString::fromUtf8(Stream.Memory(), int(Stream.Size()));
    static const QRegularExpression LastChange(QStringLiteral("ReportOptions\\.LastChange=\"[^\"]*\""));
    return Text.remove(LastChange).toUtf8();
}

// A template with one report page named Name.
QString WriteTemplate(const QTemporaryDir& Dir, const QString& File, const QString& Name) {
    TvekReport Other;
    (new TvekDataPage(&Other))->SetName(QStringLiteral("Data"));
    (new TvekReportPage(&Other))->SetName(Name);
    const QString Path = Dir.filePath(File);
    Other.SaveToFile(Path);
    return Path;
}

QStringList Texts(const QList<QAction*>& Actions) {
    QStringList Result;
    for (QAction* A : Actions) Result << A->text();
    return Result;
}

QStringList Items(TStrings* List) {
    QStringList Result;
    for (int I = 0; I < List->Count(); ++I) Result << List->Strings(I);
    return Result;
}

} // namespace

TEST(DesignerFileCommands, OpenAsksForTheFileThroughTheDialogService) {
    TFileDialogsScope Dialogs;
    QTemporaryDir Dir;
    const QString Good = WriteTemplate(Dir, QStringLiteral("good.vk3"), QStringLiteral("Opened"));
    TFilesRig Rig;
    TvekDesigner Comp(nullptr);
    Comp.OpenDir = Dir.path();
    int HostLoads = 0;
    Comp.OnLoadReport = [&HostLoads](TvekReport*) {
        ++HostLoads;
        return false;
    };
    Rig.Report.EngineOptions()->NewSilentMode = simSilent;

    // The dialog cancelled: nothing changes, the silent mode comes back.
    Rig->Action("OpenMI")->trigger();
    ASSERT_EQ(Dialogs->Opened.size(), 1);
    EXPECT_EQ(Dialogs->Opened[0].InitialDir, Dir.path());
    EXPECT_EQ(Dialogs->Opened[0].Filter, "Report (*.vk3)|*.vk3");
    EXPECT_EQ(Dialogs->Opened[0].DefaultExt, "vk3");
    EXPECT_EQ(Tabs(*Rig.Form), (QStringList{"Code", "Data", "Page1", "Page2"}));
    EXPECT_EQ(Rig.Report.EngineOptions()->NewSilentMode, simSilent);

    // The chosen file replaces the report; the menu and the button never hand it to the host.
    Dialogs->OpenName = Good;
    Rig->Action("OpenB")->trigger();
    EXPECT_EQ(Tabs(*Rig.Form), (QStringList{"Code", "Data", "Opened"}));
    EXPECT_EQ(Rig.Report.FileName(), Good);
    EXPECT_EQ(Rig->windowTitle(), "Vekora - good.vk3");
    EXPECT_EQ(HostLoads, 0);
    EXPECT_EQ(Rig.Report.EngineOptions()->NewSilentMode, simSilent);
    EXPECT_EQ(Rig->UndoBuffer()->UndoCount(), 1);

    // The window's own call lets the host load; a host that loads nothing leaves the report shown.
    const int Asked = Dialogs->Opened.size();
    Rig->OpenCmdExecute(true);
    EXPECT_EQ(HostLoads, 1);
    EXPECT_EQ(Dialogs->Opened.size(), Asked);
    EXPECT_EQ(Tabs(*Rig.Form), (QStringList{"Code", "Data", "Opened"}));
    EXPECT_EQ(Rig->Page(), Rig.Report.Pages(1));

    // Refused by the settings component: no dialog at all.
    Comp.Restrictions = TvekDesignerRestrictions{drDontLoadReport};
    Rig->OpenCmdExecute(false);
    EXPECT_EQ(Dialogs->Opened.size(), Asked);
}

TEST(DesignerFileCommands, ASaveThatFailsAfterYesStopsTheLoad) {
    TFileDialogsScope Dialogs;
    QTemporaryDir Dir;
    const QString Good = WriteTemplate(Dir, QStringLiteral("good.vk3"), QStringLiteral("Other"));
    TFilesRig Rig;
    Rig.Report.Pages(2)->SetName(QStringLiteral("Changed"));
    Rig->SetModified(true);
    const QByteArray Before = Saved(Rig.Report);
    const QStringList TabsBefore = Tabs(*Rig.Form);
    Dialogs->Answer = mrYes;

    // An untitled report whose save dialog is cancelled keeps its changes and stays shown.
    EXPECT_FALSE(Rig->LoadFile(Good));
    EXPECT_EQ(Dialogs->Saved.size(), 1);
    EXPECT_EQ(Saved(Rig.Report), Before);
    EXPECT_TRUE(Rig->Modified());

    // The host's save handler refuses: the same.
    {
        TvekDesigner Comp(nullptr);
        Comp.OnSaveReport = [](TvekReport*, bool) { return false; };
        EXPECT_FALSE(Rig->LoadFile(Good, true));
        EXPECT_EQ(Saved(Rig.Report), Before);
        EXPECT_EQ(Tabs(*Rig.Form), TabsBefore);
    }

    // A save that succeeds goes on to the load; the saved file holds the changes.
    Dialogs->SaveName = Dir.filePath("kept.vk3");
    ASSERT_TRUE(Rig->LoadFile(Good));
    EXPECT_EQ(Tabs(*Rig.Form), (QStringList{"Code", "Data", "Other"}));
    TvekReport Kept;
    ASSERT_TRUE(Kept.LoadFromFile(Dialogs->SaveName));
    EXPECT_EQ(Kept.Pages(2)->Name(), "Changed");
    EXPECT_FALSE(Rig->Modified());
}

TEST(DesignerFileCommands, ABrokenOrMissingTemplateLeavesTheOpenReportUnchanged) {
    TFileDialogsScope Dialogs;
    QTemporaryDir Dir;
    TFilesRig Rig;
    const QString Good = WriteTemplate(Dir, QStringLiteral("good.vk3"), QStringLiteral("Other"));
    QFile GoodFile(Good);
    ASSERT_TRUE(GoodFile.open(QIODevice::ReadOnly));
    const QByteArray Whole = GoodFile.readAll();
    Rig->Tabs()->setCurrentIndex(3);
    const QByteArray Before = Saved(Rig.Report);
    const int Snapshots = Rig->UndoBuffer()->UndoCount();
    const std::pair<const char*, QByteArray> Cases[] = {
        {"garbage.vk3", QByteArray("this is no template \x01\x02")},
        {"truncated.vk3", Whole.left(Whole.size() / 2)},
        {"empty.vk3", QByteArray()},
    };
    for (const auto& [Name, Bytes] : Cases) {
        QFile F(Dir.filePath(QLatin1String(Name)));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Bytes);
        F.close();
        Dialogs->Messages.clear();
        EXPECT_FALSE(Rig->LoadFile(F.fileName())) << Name;
        EXPECT_EQ(Saved(Rig.Report), Before) << Name;
        EXPECT_EQ(Tabs(*Rig.Form), (QStringList{"Code", "Data", "Page1", "Page2"})) << Name;
        ASSERT_EQ(Rig.Report.PagesCount(), 3) << Name;
        EXPECT_EQ(Rig->Page(), Rig.Report.Pages(2)) << Name;
        EXPECT_TRUE(Rig.Report.FileName().isEmpty()) << Name;
        EXPECT_EQ(Rig->UndoBuffer()->UndoCount(), Snapshots) << Name;
        EXPECT_EQ(Dialogs->Messages.size(), 1) << Name; // the failure is said once
    }
    Dialogs->Messages.clear();
    EXPECT_FALSE(Rig->LoadFile(Dir.filePath("missing.vk3")));
    EXPECT_EQ(Dialogs->Messages, QStringList{"Couldn't load file"});
    EXPECT_EQ(Saved(Rig.Report), Before);
}

TEST(DesignerFileCommands, WhatWasDesignedIsSavedAndReloaded) {
    TFileDialogsScope Dialogs;
    QTemporaryDir Dir;
    TFilesRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    Rig->Tabs()->setCurrentIndex(2);
    Form.Action("MasterDataMI")->trigger();
    auto* Band = dynamic_cast<TvekMasterData*>(static_cast<TvekComponent*>(Form.SelectedObjects()->Items(0)));
    ASSERT_NE(Band, nullptr);
    // A text object armed from the palette and dropped into the band.
    int Text = -1;
    for (int I = 0; I < vekObjects()->Count() && Text < 0; ++I)
        if (vekObjects()->GetObjectItem(I)->ClassRef == TvekMemoView::StaticClass()) Text = I;
    Form.ObjectsButtonClick(Text, Form.PaletteButton(Text));
    const double X = 40 * Form.Workspace()->Scale(), Y = (Band->Top() + 4) * Form.Workspace()->Scale();
    Form.Workspace()->MouseMove({}, X, Y);
    Form.Workspace()->MouseDown(mbLeft, {}, X, Y);
    Form.Workspace()->MouseUp(mbLeft, {}, X, Y);
    auto* Memo = dynamic_cast<TvekMemoView*>(static_cast<TvekComponent*>(Form.SelectedObjects()->Items(0)));
    ASSERT_NE(Memo, nullptr);
    EXPECT_EQ(Memo->Parent(), Band);
    const QString BandName = Band->Name(), MemoName = Memo->Name();
    // The script typed on the script page.
    Rig->Tabs()->setCurrentIndex(0);
    Form.CodeWindow()->setFocus();
    QTest::keyClicks(Form.CodeWindow(), "var Total: Integer;");

    Dialogs->SaveName = Dir.filePath("designed.vk3");
    Form.Action("SaveAsMI")->trigger();
    ASSERT_TRUE(QFile::exists(Dialogs->SaveName));
    EXPECT_EQ(Form.windowTitle(), "Vekora - designed.vk3");
    // Earlier windows of this run may have left recent files in the settings: the new one comes first.
    EXPECT_EQ(Texts(Form.RecentFileActions()).value(0), Dialogs->SaveName);
    EXPECT_FALSE(Form.Modified());

    TvekReport Loaded;
    TvekDesignerForm Again(nullptr, &Loaded);
    Again.FormShow(&Again);
    ASSERT_TRUE(Again.LoadFile(Dialogs->SaveName));
    auto* LoadedBand = dynamic_cast<TvekMasterData*>(Loaded.FindObject(BandName));
    auto* LoadedMemo = dynamic_cast<TvekMemoView*>(Loaded.FindObject(MemoName));
    ASSERT_NE(LoadedBand, nullptr);
    ASSERT_NE(LoadedMemo, nullptr);
    EXPECT_EQ(LoadedMemo->Parent(), LoadedBand);
    EXPECT_TRUE(Loaded.ScriptText()->Text().startsWith("var Total: Integer;"));
    EXPECT_TRUE(Again.CodeWindow()->Lines()->Text().startsWith("var Total: Integer;"));
}

TEST(DesignerFileCommands, TheRecentFilesKeepTheEightNewestAndTheirEntriesAreRebuilt) {
    TFileDialogsScope Dialogs;
    QTemporaryDir Dir;
    TFilesRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    QStringList Names;
    for (int I = 1; I <= 9; ++I) {
        Names << Dir.filePath(QStringLiteral("f%1.vk3").arg(I));
        Rig.Report.SetFileName(Names.last());
        ASSERT_TRUE(Form.SaveFile(false, false));
    }
    // The ninth drops the oldest; the menu lists the newest first.
    EXPECT_EQ(Items(Form.RecentFiles()), Names.mid(1));
    QStringList NewestFirst;
    for (int I = 8; I >= 1; --I) NewestFirst << Names[I];
    EXPECT_EQ(Texts(Form.RecentFileActions()), NewestFirst);
    for (QAction* A : Form.RecentFileActions()) {
        EXPECT_EQ(A->property("Tag").toInt(), 100);
        EXPECT_TRUE(Form.Action("FileMenu")->menu()->actions().contains(A));
    }
    // Saving one again moves it to the front instead of adding it twice.
    Rig.Report.SetFileName(Names[4]);
    ASSERT_TRUE(Form.SaveFile(false, false));
    EXPECT_EQ(Form.RecentFiles()->Count(), 8);
    EXPECT_EQ(Form.RecentFiles()->Strings(7), Names[4]);
    EXPECT_EQ(Form.RecentFileActions().size(), 8);
    EXPECT_EQ(Form.RecentFileActions()[0]->text(), Names[4]);
    int Separators = 0;
    for (QAction* A : Form.Action("FileMenu")->menu()->actions()) Separators += A->isSeparator();
    EXPECT_EQ(Separators, 1);
    // A name differing only in case is another file.
    Form.UpdateRecentFiles(Names[4].toUpper());
    EXPECT_EQ(Form.RecentFiles()->Strings(6), Names[4]);
    EXPECT_EQ(Form.RecentFiles()->Strings(7), Names[4].toUpper());
    // The list is what the settings file keeps.
    EXPECT_EQ(Form.Settings().RecentFiles, Items(Form.RecentFiles()));
    // A Save As given up in the dialog still makes the report's own file the newest entry.
    Rig.Report.SetFileName(Names[2]);
    EXPECT_FALSE(Form.SaveFile(true, false));
    EXPECT_EQ(Form.RecentFiles()->Strings(7), Names[2]);
    EXPECT_EQ(Form.RecentFileActions()[0]->text(), Names[2]);
    EXPECT_EQ(Form.RecentFiles()->Count(), 8);

    // An entry opens its file.
    const QString Chosen = Form.RecentFileActions()[3]->text();
    Form.RecentFileActions()[3]->trigger();
    EXPECT_EQ(Rig.Report.FileName(), Chosen);
    EXPECT_EQ(Form.RecentFileActions()[0]->text(), Chosen);

    // Restricted: the list is still kept, but no entries show.
    TvekDesigner Comp(nullptr);
    Comp.Restrictions = TvekDesignerRestrictions{drDontShowRecentFiles};
    Form.UpdateRecentFiles(Names[0]);
    EXPECT_EQ(Form.RecentFiles()->Strings(7), Names[0]);
    EXPECT_EQ(Form.RecentFiles()->Count(), 8);
    EXPECT_TRUE(Form.RecentFileActions().isEmpty());
}

TEST(DesignerFileCommands, TheSaveDialogOffersTheCompressedKindOnlyWithACompressor) {
    TFileDialogsScope Dialogs;
    TFilesRig Rig;
    Rig->SaveFile(true, false);
    ASSERT_EQ(Dialogs->Saved.size(), 1);
    EXPECT_EQ(Dialogs->Saved[0].Filter, "Report (*.vk3)|*.vk3");
    EXPECT_TRUE(Dialogs->Saved[0].OverwritePrompt);
    TvekCustomCompressor Compressor(nullptr, [] { return nullptr; });
    Rig.Report.ReportOptions()->Compressed = true;
    EXPECT_FALSE(Rig->SaveFile(true, false)); // cancelled: nothing written
    ASSERT_EQ(Dialogs->Saved.size(), 2);
    EXPECT_EQ(Dialogs->Saved[1].Filter, "Report (*.vk3)|*.vk3|Compressed report (*.vk3)|*.vk3");
    EXPECT_EQ(Dialogs->Saved[1].FilterIndex, 2);
}

TEST(DesignerTemplateList, RegularFilesOfTheTemplateExtensionInAnyCaseSorted) {
    QTemporaryDir Dir;
    for (const char* Name : {"B.VK3", "a.vk3", "c.txt", "vk3", "d.vk3.bak"}) {
        QFile F(Dir.filePath(QLatin1String(Name)));
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QDir(Dir.path()).mkdir("folder.vk3"));
    TvekDesigner Comp(nullptr);
    Comp.TemplateDir = Dir.path(); // no trailing separator
    TFilesRig Rig;
    TStringList List;
    List.Add(QStringLiteral("left over"));
    Rig->GetTemplateList(&List);
    const QString Folder = Dir.path() + u'/';
    EXPECT_EQ(Items(&List), (QStringList{Folder + "a.vk3", Folder + "B.VK3"}));

    // The host's list alone counts, even an empty one.
    Comp.OnGetTemplateList = [](TStrings*) {};
    Rig->GetTemplateList(&List);
    EXPECT_EQ(List.Count(), 0);
}

TEST(DesignerTemplateList, ADotOrBlankFolderIsTheProgramsFolder) {
    const QString AppDir = QCoreApplication::applicationDirPath();
    const QString Fixture = QDir(AppDir).filePath("pal-template-fixture.vk3");
    {
        QFile F(Fixture);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
    }
    for (const char* Folder : {".", "  ", " . "}) {
        TvekDesigner Comp(nullptr);
        Comp.TemplateDir = QLatin1String(Folder);
        TFilesRig Rig;
        TStringList List;
        Rig->GetTemplateList(&List);
        EXPECT_TRUE(Items(&List).contains(AppDir + "/pal-template-fixture.vk3")) << '"' << Folder << '"';
    }
    QFile::remove(Fixture);

    const std::pair<const char*, const char*> Dirs[] = {
        {"", ""},    {"/tmp", "/tmp/"},           {"/tmp/", "/tmp/"},
        {"c", "c/"}, {"templates", "templates/"}, {"/", "/"}};
    for (const auto& [In, Out] : Dirs)
        EXPECT_EQ(TvekDesignerForm::NormalDir(QLatin1String(In)), QLatin1String(Out)) << In;
}
