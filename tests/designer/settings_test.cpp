// The designer's settings file (save, restore, values out of range, files that cannot be read or
// written), the options dialog, the about box and the numbered texts of menus and tool bars.

#include "core/objects/vekDialogControls.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekAbout.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnSettings.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditOptions.h"
#include "designer/vekrcDesgn.h"
#include "rtl/IniFiles.h"
#include "rtl/StringList.h"
#include "tests/support/Pictures.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace {

// Every test of this program runs with a home folder of its own, so that no designer that closes ever
// writes into the real one; each test starts there without the settings a test before it left.
std::unique_ptr<QTemporaryDir>& TestHome() {
    // A function-local static is built on the first call, so this works even when it is called
    // during static initialisation. The pointer stays null until THomeEnvironment::SetUp fills it,
    // and both the environment and the listener reach the folder through this one reference.
    static std::unique_ptr<QTemporaryDir> Home;
    return Home;
}

// GoogleTest calls SetUp once before the first test and TearDown once after the last, so one home
// folder serves the whole run. Resetting the pointer deletes the folder with its contents, and a
// later TestHome() is null again.
class THomeEnvironment : public testing::Environment {
public:
    void SetUp() override {
        TestHome() = std::make_unique<QTemporaryDir>();
        // The last argument 1 replaces a HOME that is already set. setenv copies the text, so the
        // temporary byte array may end with this statement.
        setenv("HOME", TestHome()->path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override { TestHome().reset(); }
};

// The listener runs ahead of each test's body and removes only the settings file; the folder
// itself stays. Tests that use TSettingsScope work on another file, in a folder of their own.
class TCleanHome : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        // The null check covers a call while no home folder exists. QFile::remove just returns
        // false when no file is there, so the first test needs no special case.
        if (TestHome()) QFile::remove(TestHome()->filePath(QStringLiteral("VekoraFMX.config")));
    }
};

// The lambda runs during static initialisation, before main, because GoogleTest needs its
// environments registered before RUN_ALL_TESTS. GoogleTest takes ownership of both objects, so
// nothing here deletes them. The bool exists only to give the call a place to run.
[[maybe_unused]] const bool HomeRegistered = [] {
    testing::AddGlobalTestEnvironment(new THomeEnvironment);
    testing::UnitTest::GetInstance()->listeners().Append(new TCleanHome);
    return true;
}();

// A settings file of one test's own, and the dialog service that records what would be shown.
struct TSettingsScope {
    // Must stay declared ahead of File: members are initialised in order of declaration, and
    // File's initialiser asks Dir for its path. Dir is also destroyed last, after the destructor's
    // body has let go of the file name.
    QTemporaryDir Dir;
    QString File;
    // Not owned. The recorder belongs to the dialog service from the constructor on, and this
    // pointer is valid until the destructor puts the former service back.
    TRecordingDialogs* Dialogs;
    std::unique_ptr<TDialogService> Saved;
    TSettingsScope() : File(Dir.filePath(QStringLiteral("VekoraFMX.config"))) {
        // The file name and the dialog service are global, so a test declares its scope before its
        // TRig. Locals are destroyed in reverse order, and the designer thus goes away while its
        // file and its recorder are still in place.
        vekSetIniFileName(File);
        auto Service = std::make_unique<TRecordingDialogs>();
        // The raw pointer has to be taken before the move, which leaves Service empty.
        Dialogs = Service.get();
        Saved = SetDialogService(std::move(Service));
    }
    ~TSettingsScope() {
        // The call returns the service it replaces. Here that is the recorder, and as nobody keeps
        // the result, it is destroyed at the end of this statement.
        SetDialogService(std::move(Saved));
        vekSetIniFileName(QString());
    }
    // ASSERT_TRUE needs a function that returns void, and on failure it leaves only Write: the
    // test is marked as failed but its body goes on. Opening with WriteOnly empties an existing
    // file, and the bytes are flushed when F goes out of scope.
    void Write(const QByteArray& Text) const {
        QFile F(File);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write(Text);
    }
    // A missing file and an empty one both give an empty array; use QFile::exists where the
    // difference matters.
    QByteArray Read() const {
        QFile F(File);
        return F.open(QIODevice::ReadOnly) ? F.readAll() : QByteArray();
    }
};

// A report with a page, and its designer window as the report makes it (not shown).
struct TRig {
    // Declared before Form so that it is destroyed after it: the designer is given a pointer to
    // this report.
    TvekReport Report;
    std::unique_ptr<TvekDesignerForm> Form;
    explicit TRig(bool Preview = false) {
        // The page has to be there before the designer is built, so that FormShow finds a report
        // with a page. It is handed to the report and the rig keeps no pointer to it.
        auto* Page = new TvekReportPage(&Report);
        Page->SetName(QStringLiteral("Page1"));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report, Preview);
        // Called by hand because the window is not shown. Tests that need a visible window call
        // show() themselves.
        Form->FormShow(Form.get());
    }
};

// Settings that differ from the defaults in every key.
TvekDesignerSettings Unusual() {
    // Each value must also be one the reader accepts, or the round trip would give a default back.
    // For example SplitPos 120 in a left dock of 230 leaves 110, well above the 10 the inspector
    // needs. A new setting needs a line here and one in ExpectSame.
    TvekDesignerSettings S;
    S.SplitPos = 120;
    S.Split1Pos = 80;
    S.LeftDockSize = 230;
    S.RightDockSize = 170;
    S.LeftDockSplit = 210;
    S.Scale = 1.5;
    S.ShowGrid = false;
    S.GridAlign = false;
    S.ShowRulers = false;
    S.ShowGuides = false;
    // The array counts from 0, while the file's keys Grid1 to Grid4 and GridSize(1) to GridSize(4)
    // count from 1. The steps are, in order, for centimetres, inches, pixels and dialog pages.
    S.Grid[0] = 0.25;
    S.Grid[1] = 0.125;
    S.Grid[2] = 8;
    S.Grid[3] = 6;
    S.Units = duInches;
    S.MemoFontName = QStringLiteral("DejaVu Sans");
    S.MemoFontSize = 14;
    S.UseObjectFont = false;
    S.EditAfterInsert = true;
    // The names hold a comma, blanks and quotes, the characters that would break a plainly joined
    // list; the last one is ordinary.
    S.RecentFiles = {QStringLiteral("/tmp/a, b.vk3"), QStringLiteral("/tmp/with blanks/c.vk3"),
                     QStringLiteral("/tmp/\"quoted\".vk3"), QStringLiteral("plain.vk3")};
    S.FreeBands = true;
    S.BandsGap = 9;
    S.ShowBandCaptions = false;
    S.DropFields = false;
    // Three lines in one value. A raw line break would end the value in an INI file, and the
    // second line starts with a bracket like a section heading, so the text has to be encoded when
    // it is stored.
    S.WatchList = QStringLiteral("Page#\n[Date] + 1\n<Line#>");
    return S;
}

// EXPECT rather than ASSERT, so that one run lists all the fields that differ.
void ExpectSame(const TvekDesignerSettings& A, const TvekDesignerSettings& B) {
    EXPECT_EQ(A.SplitPos, B.SplitPos);
    EXPECT_EQ(A.Split1Pos, B.Split1Pos);
    EXPECT_EQ(A.LeftDockSize, B.LeftDockSize);
    EXPECT_EQ(A.RightDockSize, B.RightDockSize);
    EXPECT_EQ(A.LeftDockSplit, B.LeftDockSplit);
    // The number has been through text, so it is compared with the few units in the last place
    // that EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(A.Scale, B.Scale);
    EXPECT_EQ(A.ShowGrid, B.ShowGrid);
    EXPECT_EQ(A.GridAlign, B.GridAlign);
    EXPECT_EQ(A.ShowRulers, B.ShowRulers);
    EXPECT_EQ(A.ShowGuides, B.ShowGuides);
    for (int I = 0; I < 4; ++I) EXPECT_DOUBLE_EQ(A.Grid[I], B.Grid[I]) << I;
    EXPECT_EQ(A.Units, B.Units);
    EXPECT_EQ(A.MemoFontName, B.MemoFontName);
    EXPECT_EQ(A.MemoFontSize, B.MemoFontSize);
    EXPECT_EQ(A.UseObjectFont, B.UseObjectFont);
    EXPECT_EQ(A.EditAfterInsert, B.EditAfterInsert);
    EXPECT_EQ(A.RecentFiles, B.RecentFiles);
    EXPECT_EQ(A.FreeBands, B.FreeBands);
    EXPECT_EQ(A.BandsGap, B.BandsGap);
    EXPECT_EQ(A.ShowBandCaptions, B.ShowBandCaptions);
    EXPECT_EQ(A.DropFields, B.DropFields);
    EXPECT_EQ(A.WatchList, B.WatchList);
}

} // namespace

TEST(DesignerSettings, SaveThenRestoreGivesBackEveryKeyAndSavingAgainTheSameBytes) {
    TSettingsScope Scope;
    const TvekDesignerSettings Want = Unusual();
    {
        // The block ends the first designer before the file is read and before a second one opens
        // on it, so the second can know the values only from the file.
        TRig Rig;
        Rig.Form->ApplySettings(Want);
        Rig.Form->SaveState();
    }
    const QByteArray First = Scope.Read();
    // The line feed before the name and the equals sign after it make the whole key match at the
    // start of a line. A longer key or a value that contains the name does not count.
    for (const char* Key : {"SplitPos",      "Split1Pos",     "LeftDockSize",    "RightDockSize",
                            "LeftDockSplit", "Scale",         "ShowGrid",        "GridAlign",
                            "ShowRulers",    "ShowGuides",    "Grid1",           "Grid2",
                            "Grid3",         "Grid4",         "Units",           "MemoFontName",
                            "MemoFontSize",  "UseObjectFont", "EditAfterInsert", "LocalizedOI",
                            "RecentFiles",   "FreeBands",     "BandsGap",        "ShowBandCaptions",
                            "DropFields",    "WatchList"})
        EXPECT_TRUE(First.contains("\n" + QByteArray(Key) + "=")) << Key;
    // This key is written although ExpectSame has no field for it, so its value is checked here.
    EXPECT_TRUE(First.contains("\nLocalizedOI=0\n"));
    EXPECT_TRUE(First.contains("[Form.TvekDesignerForm]"));
    {
        // A designer opened on the file shows every value it saved, and saves the file unchanged.
        TRig Rig;
        ExpectSame(Rig.Form->Settings(), Want);
        EXPECT_EQ(Rig.Form->Units(), duInches);
        EXPECT_FALSE(Rig.Form->Action("ShowRulersMI")->isChecked());
        EXPECT_EQ(Rig.Form->ScaleCB()->currentText(), "150%");
        // The surface and the rulers show them.
        TDesignerWorkspace* W = Rig.Form->Workspace();
        EXPECT_EQ(W->GridType(), gt1in);
        // With inches as the unit the surface takes the inch step, Grid[1]: 0.125 in at 96 pixels
        // per inch gives 12 pixels.
        EXPECT_DOUBLE_EQ(W->GridX, 0.125 * 96);
        EXPECT_FALSE(W->ShowGrid());
        EXPECT_FALSE(W->GridAlign);
        EXPECT_FALSE(W->ShowBandCaptions());
        EXPECT_TRUE(W->FreeBandsPlacement);
        EXPECT_EQ(W->GapBetweenBands, 9);
        EXPECT_DOUBLE_EQ(W->Scale(), 1.5);
        // The window is not shown, so isVisible() would be false for any child. isHidden() tells
        // whether the ruler itself was hidden.
        EXPECT_TRUE(Rig.Form->TopRuler()->isHidden());
        EXPECT_EQ(Rig.Form->TopRuler()->Units(), ruInches);
        Rig.Form->SaveState();
        EXPECT_EQ(Scope.Read(), First);
    }
    // The recent files keep their commas, blanks and quotes; the watch list its three lines.
    TMemIniFile Ini(Scope.File);
    // The stored text is decoded with vekRecentFilesFromText, which has to undo the encoding used
    // by the save.
    EXPECT_EQ(vekRecentFilesFromText(Ini.ReadString(vekDesignerSection, "RecentFiles", QString())),
              Want.RecentFiles);
    EXPECT_EQ(Ini.ReadString(vekDesignerSection, "WatchList", QString()).split('\n').size(), 3);
    // The preview's page settings read the same units.
    EXPECT_EQ(Ini.ReadInteger(vekDesignerSection, "Units", -1), 1);
    EXPECT_TRUE(Scope.Dialogs->Messages.isEmpty()) << Scope.Dialogs->Messages.join('\n').toStdString();
}

// The preview's section reaches the file only after the designer has opened. A save that wrote
// back what was read at opening would lose it, so this shows that the save keeps what is in the
// file at that moment.
TEST(DesignerSettings, OtherSectionsOfTheFileSurviveASave) {
    TSettingsScope Scope;
    Scope.Write("[TvekMemoEditorForm]\nWordWrap=1\n");
    TRig Rig;
    // Written by another window after the designer opened.
    {
        // TMemIniFile works in memory, and UpdateFile is what puts the change on disk before the
        // designer saves.
        TMemIniFile Other(Scope.File);
        Other.WriteString("Form.TvekPreviewForm", "Left", "40");
        Other.UpdateFile();
    }
    Rig.Form->SaveState();
    TMemIniFile Ini(Scope.File);
    // The fallbacks false and 0 differ from the expected 1 and 40, so a lost section cannot pass
    // as a kept one.
    EXPECT_TRUE(Ini.ReadBool("TvekMemoEditorForm", "WordWrap", false));
    EXPECT_EQ(Ini.ReadInteger("Form.TvekPreviewForm", "Left", 0), 40);
}

// Each case supplies lines for the designer's section and a check of the settings that come out.
// It gets a fresh file and a fresh designer, so no value carries over from the case before.
TEST(DesignerSettings, StoredValuesOutOfRangeReadAsTheirDefaults) {
    struct TCase {
        const char* Text;
        std::function<void(const TvekDesignerSettings&)> Check;
    };
    const TCase Cases[] = {
        // Without a scale the file is not the designer's: its grid step does not count.
        {"Grid1=0.5\nUnits=1\n",
         [](const TvekDesignerSettings& S) {
             EXPECT_DOUBLE_EQ(S.Grid[0], 0.1);
             EXPECT_EQ(S.Units, duCM);
         }},
        {"Scale=0\nGrid1=0.5\n", [](const TvekDesignerSettings& S) { EXPECT_DOUBLE_EQ(S.Grid[0], 0.1); }},
        {"Scale=1\nGrid3=0\n", [](const TvekDesignerSettings& S) { EXPECT_DOUBLE_EQ(S.Grid[2], 4); }},
        {"Scale=1\nGrid1=-0.5\nGrid2=abc\nGrid4=-4\n",
         [](const TvekDesignerSettings& S) {
             // Each key falls back on its own: a negative step, a word and a negative dialog step
             // give 0.1, 0.1 and 4, while the rest of the section still counts.
             EXPECT_DOUBLE_EQ(S.Grid[0], 0.1);
             EXPECT_DOUBLE_EQ(S.Grid[1], 0.1);
             EXPECT_DOUBLE_EQ(S.Grid[3], 4);
         }},
        // The stored zoom goes through the zoom's own corrections.
        {"Scale=50\n", [](const TvekDesignerSettings& S) { EXPECT_DOUBLE_EQ(S.Scale, 20); }},
        {"Scale=0.1\n", [](const TvekDesignerSettings& S) { EXPECT_DOUBLE_EQ(S.Scale, 0.1); }},
        {"Scale=-2\n", [](const TvekDesignerSettings& S) { EXPECT_DOUBLE_EQ(S.Scale, 1); }},
        {"Scale=0,5\n", [](const TvekDesignerSettings& S) { EXPECT_DOUBLE_EQ(S.Scale, 0.5); }},
        {"Scale=1\nUnits=7\n", [](const TvekDesignerSettings& S) { EXPECT_EQ(S.Units, duCM); }},
        {"Scale=1\nUnits=-1\n", [](const TvekDesignerSettings& S) { EXPECT_EQ(S.Units, duCM); }},
        {"Scale=1\nUnits=3\n", [](const TvekDesignerSettings& S) { EXPECT_EQ(S.Units, duChars); }},
        {"Scale=1\nBandsGap=-3\nMemoFontSize=0\n",
         [](const TvekDesignerSettings& S) {
             // A gap below zero and a font size of 0 are refused. A gap of 0 is a usable value, as
             // the options dialog's test notes.
             EXPECT_EQ(S.BandsGap, 4);
             EXPECT_EQ(S.MemoFontSize, 10);
         }},
        {"Scale=1\nLeftDockSize=99999\nRightDockSize=-5\nLeftDockSplit=70000\n",
         [](const TvekDesignerSettings& S) {
             // Sizes out of range are replaced by their defaults and not cut to the nearest limit:
             // 99999 becomes 200, -5 becomes 150 and 70000 becomes 150. The zoom differs, as 50 is
             // cut to 20.
             EXPECT_EQ(S.LeftDockSize, 200);
             EXPECT_EQ(S.RightDockSize, 150);
             EXPECT_EQ(S.LeftDockSplit, 150);
         }},
        {"Scale=1\nShowGrid=maybe\nFreeBands=1\n",
         [](const TvekDesignerSettings& S) {
             // The word is no boolean, so the default stays, and the valid key after it is still
             // read.
             EXPECT_TRUE(S.ShowGrid);
             EXPECT_TRUE(S.FreeBands);
         }},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Text);
        TSettingsScope Scope;
        // The inspector's two dividers are wrong in every case, so their correction is tested
        // along with each of the texts.
        Scope.Write(QByteArray("[TvekDesignerForm]\n") + C.Text +
                    "[TvekObjectInspector]\nSplitPos=50000\nSplit1Pos=3\n");
        TRig Rig;
        const TvekDesignerSettings S = Rig.Form->Settings();
        C.Check(S);
        // Only a range is checked, because -1 stands for a divider without a stored place and a
        // live inspector may have chosen one. The point is that 50000 does not get through.
        EXPECT_GE(S.SplitPos, -1);
        EXPECT_LT(S.SplitPos, 50000);
        // The stored 3 is refused and 65 comes back, also in the cases where the designer's own
        // section does not count.
        EXPECT_EQ(S.Split1Pos, 65);
        EXPECT_GE(Rig.Form->Scale(), 0.01);
    }
}

TEST(DesignerSettings, TheInspectorsDividerMustLeaveItsValuesRoomInTheLeftDock) {
    // The inspector fills the left dock; a divider closer than 10 to its right edge goes to the middle.
    const struct {
        // The stored divider, the stored dock width and the divider as read. At a width of 200 the
        // limit is exact: 190 leaves 10 and is kept, 191 leaves 9 and reads as -1.
        int SplitPos, LeftDockSize, Read;
    } Cases[] = {{195, 200, -1}, {191, 200, -1}, {190, 200, 190}, {120, 230, 120}};
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.SplitPos);
        TSettingsScope Scope;
        // Scale=1 is needed, since a section without a scale is not taken as the designer's and
        // its dock width would be ignored.
        Scope.Write(QStringLiteral("[TvekDesignerForm]\nScale=1\nLeftDockSize=%1\n[TvekObjectInspector]\n"
                                   "SplitPos=%2\n")
                        .arg(C.LeftDockSize)
                        .arg(C.SplitPos)
                        .toUtf8());
        TMemIniFile Ini(Scope.File);
        TvekDesignerSettings S;
        // The reader is called directly, without a designer, so that the -1 is seen as it was
        // read.
        ASSERT_TRUE(vekReadDesignerSettings(&Ini, S, QSize(1200, 900)));
        EXPECT_EQ(S.SplitPos, C.Read);
    }
}

TEST(DesignerSettings, AFileThatCannotBeReadGivesTheDefaultsAndOneThatCannotBeWrittenIsReported) {
    TSettingsScope Scope;
    // A folder where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(QDir().mkpath(Scope.File));
    TRig Rig;
    // Opening on such a path falls back to the defaults and shows no message; the failure is
    // reported only when closing tries to save.
    EXPECT_DOUBLE_EQ(Rig.Form->GridSize(1), 0.1);
    EXPECT_DOUBLE_EQ(Rig.Form->Scale(), 1);
    EXPECT_TRUE(Scope.Dialogs->Messages.isEmpty());
    Rig.Form->show();
    // close() returns true, so a failed save is reported once but does not keep the window open.
    EXPECT_TRUE(Rig.Form->close());
    EXPECT_FALSE(Rig.Form->isVisible());
    EXPECT_EQ(Scope.Dialogs->Messages.size(), 1);
    EXPECT_TRUE(QFileInfo(Scope.File).isDir());
}

// The path leads through an ordinary file, so no folder can be made for the settings. Unlike a
// folder standing in the file's place, this case shows no message.
TEST(DesignerSettings, APlainFileWhereTheFolderShouldBeSavesNothingAndClosingGoesOn) {
    TSettingsScope Scope;
    const QString Plain = Scope.Dir.filePath(QStringLiteral("plain"));
    {
        // The block closes the file, so its bytes are on disk before the designer starts.
        QFile F(Plain);
        ASSERT_TRUE(F.open(QIODevice::WriteOnly));
        F.write("not a folder");
    }
    // Replaces the name the scope has set. The scope's destructor resets whichever name is in
    // force.
    vekSetIniFileName(Plain + QStringLiteral("/VekoraFMX.config"));
    TRig Rig;
    Rig.Form->show();
    EXPECT_TRUE(Rig.Form->close());
    EXPECT_FALSE(Rig.Form->isVisible());
    EXPECT_TRUE(Scope.Dialogs->Messages.isEmpty());
    QFile F(Plain);
    ASSERT_TRUE(F.open(QIODevice::ReadOnly));
    EXPECT_EQ(F.readAll(), QByteArray("not a folder"));
}

// SaveState is called directly on a designer built with Preview set. The scope's folder starts
// without the file, so its mere existence would betray a write.
TEST(DesignerSettings, ThePreviewDesignerSavesNothing) {
    TSettingsScope Scope;
    TRig Rig(true);
    Rig.Form->SaveState();
    EXPECT_FALSE(QFile::exists(Scope.File));
}

// The dialog takes its values from the designer when it is built and gives them back only on OK.
// The first half checks what was loaded, the second edits the boxes, clicks OK and reads the
// designer. The dialog is never shown, since click() works without that.
TEST(DesignerOptions, OkWritesTheShownValuesIntoTheDesigner) {
    TSettingsScope Scope;
    TRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    TvekOptionsEditor Dlg(&Form);
    EXPECT_EQ(Dlg.windowTitle(), "Designer Options");
    EXPECT_EQ(Dlg.CMRB->text(), "Centimeters:");
    EXPECT_EQ(Dlg.RestoreDefaultsB->text(), "Restore defaults");
    EXPECT_TRUE(Dlg.CMRB->isChecked());
    EXPECT_EQ(Dlg.CME->text(), "0.1");
    // As the dialog is not shown, isHidden() is the call that tells a box hidden on purpose from
    // the others.
    EXPECT_TRUE(Dlg.StartupCB->isHidden());
    EXPECT_EQ(Dlg.MemoEditorSizeCB->currentText(), "10");
    QStringList Sizes;
    for (int I = 0; I < Dlg.MemoEditorSizeCB->count(); ++I) Sizes << Dlg.MemoEditorSizeCB->itemText(I);
    EXPECT_EQ(Sizes.join(' '), "4 5 6 7 8 9 10 12 14 16 18 20 22 24 26 28 36");
    Dlg.InchesRB->setChecked(true);
    Dlg.CME->setText("0.25");
    // A decimal comma is accepted: this must arrive as 0.2.
    Dlg.InchesE->setText("0,2");
    Dlg.PixelsE->setText("5");
    Dlg.DialogFormE->setText("8");
    Dlg.ShowGridCB->setChecked(false);
    Dlg.AlignGridCB->setChecked(false);
    Dlg.EditAfterInsCB->setChecked(true);
    Dlg.FreeBandsCB->setChecked(true);
    Dlg.GapE->setText("7");
    Dlg.BandsCaptionsCB->setChecked(false);
    Dlg.DropFieldsCB->setChecked(false);
    Dlg.ObjectFontCB->setChecked(false);
    Dlg.MemoEditorSizeCB->setCurrentIndex(Dlg.MemoEditorSizeCB->findText("14"));
    Dlg.OkB->click();
    EXPECT_EQ(Dlg.ModalResult(), mrOk);
    EXPECT_EQ(Form.Units(), duInches);
    EXPECT_DOUBLE_EQ(Form.GridSize(1), 0.25);
    EXPECT_DOUBLE_EQ(Form.GridSize(2), 0.2);
    EXPECT_DOUBLE_EQ(Form.GridSize(3), 5);
    EXPECT_DOUBLE_EQ(Form.GridSize(4), 8);
    EXPECT_FALSE(Form.ShowGrid());
    // The tool bar's button has to follow the option, not just the stored flag.
    EXPECT_FALSE(Form.Action("ShowGridB")->isChecked());
    EXPECT_FALSE(Form.GridAlign());
    EXPECT_TRUE(Form.EditAfterInsert);
    EXPECT_TRUE(Form.FreeBandsPlacement);
    EXPECT_EQ(Form.GapBetweenBands, 7);
    EXPECT_FALSE(Form.ShowBandCaptions());
    EXPECT_FALSE(Form.DropFields);
    EXPECT_FALSE(Form.UseObjectFont);
    EXPECT_EQ(Form.MemoFontSize, 14);
    EXPECT_TRUE(Scope.Dialogs->Messages.isEmpty());
}

TEST(DesignerOptions, AFieldThatIsNoUsableValueChangesNothing) {
    for (const char* Field : {"CME", "PixelsE", "DialogFormE", "GapE"})
        for (const char* Text : {"abc", "0", "-1", ""}) {
            // Leaves 15 of the 16 combinations.
            if (QByteArray(Field) == "GapE" && QByteArray(Text) == "0") continue; // no gap is a gap
            SCOPED_TRACE(std::string(Field) + " = '" + Text + "'");
            TSettingsScope Scope;
            TRig Rig;
            TvekOptionsEditor Dlg(Rig.Form.get());
            // Two valid changes accompany the bad field. If OK wrote values before checking them
            // all, the grid or the units would have changed below.
            Dlg.ShowGridCB->setChecked(false);
            Dlg.InchesRB->setChecked(true);
            // The boxes are looked up by object name, which has to equal the member's name.
            Dlg.findChild<QLineEdit*>(QLatin1String(Field))->setText(QLatin1String(Text));
            EXPECT_FALSE(Dlg.Validate().isEmpty());
            Dlg.OkB->click();
            EXPECT_EQ(Dlg.ModalResult(), mrNone);
            // Validate was also called directly above, so exactly one message means that it
            // returns its text and leaves the showing to OK.
            EXPECT_EQ(Scope.Dialogs->Messages.size(), 1);
            EXPECT_TRUE(Rig.Form->ShowGrid());
            EXPECT_EQ(Rig.Form->Units(), duCM);
            EXPECT_DOUBLE_EQ(Rig.Form->GridSize(1), 0.1);
        }
}

// On a dialog page the units and the report grid steps are not the page's: their boxes are disabled and
// OK leaves them, while the dialog grid and the other options are written. A code size the list lacks
// is added to it and shown.
TEST(DesignerOptions, ADialogPageKeepsTheUnitsAndAnUnlistedCodeSizeIsAdded) {
    TSettingsScope Scope;
    TRig Rig;
    auto* Dialog = new TvekDialogPage(&Rig.Report);
    Dialog->SetName(QStringLiteral("DialogPage1"));
    // The dialog page was added after the designer was built, so the designer must load its pages
    // again before SetPage can select it.
    Rig.Form->ReloadPages(-2);
    Rig.Form->SetPage(Dialog);
    ASSERT_EQ(Rig.Form->Page(), Dialog);
    // Set before the dialog is built, because the dialog fills its boxes in its constructor.
    Rig.Form->CodeFontSize = 11;
    const TvekDesignerUnits Units = Rig.Form->Units();
    TvekOptionsEditor Dlg(Rig.Form.get());
    for (QWidget* W : std::initializer_list<QWidget*>{Dlg.CMRB, Dlg.InchesRB, Dlg.PixelsRB, Dlg.CME,
                                                      Dlg.InchesE, Dlg.PixelsE})
        EXPECT_FALSE(W->isEnabled()) << W->objectName().toStdString();
    EXPECT_TRUE(Dlg.DialogFormE->isEnabled());
    EXPECT_EQ(Dlg.CodeWindowSizeCB->currentText(), "11");
    EXPECT_EQ(Dlg.CodeWindowSizeCB->itemText(Dlg.CodeWindowSizeCB->count() - 1), "11");
    // A disabled box still accepts changes from code. The edits therefore do reach the boxes, and
    // it is OK that has to pass over them.
    Dlg.InchesRB->setChecked(true);
    Dlg.CME->setText("0.5");
    Dlg.DialogFormE->setText("6");
    Dlg.GapE->setText("3");
    Dlg.OkB->click();
    EXPECT_EQ(Dlg.ModalResult(), mrOk);
    EXPECT_EQ(Rig.Form->Units(), Units);
    EXPECT_DOUBLE_EQ(Rig.Form->GridSize(1), 0.1);
    EXPECT_DOUBLE_EQ(Rig.Form->GridSize(4), 6);
    EXPECT_EQ(Rig.Form->GapBetweenBands, 3);
    EXPECT_EQ(Rig.Form->CodeFontSize, 11);
}

TEST(DesignerOptions, RestoreDefaultsTakesTheDefaultsAndClosesWithoutWritingTheFields) {
    TSettingsScope Scope;
    TRig Rig;
    TvekDesignerSettings S = Unusual();
    Rig.Form->ApplySettings(S);
    TvekOptionsEditor Dlg(Rig.Form.get());
    EXPECT_EQ(Dlg.CME->text(), "0.25");
    // The edit is a marker: were the fields written on closing, the first grid step would be 0.7
    // and not 0.1.
    Dlg.CME->setText("0.7");
    Dlg.RestoreDefaultsB->click();
    EXPECT_EQ(Dlg.ModalResult(), mrOk);
    EXPECT_DOUBLE_EQ(Rig.Form->GridSize(1), 0.1);
    EXPECT_DOUBLE_EQ(Rig.Form->GridSize(3), 4);
    EXPECT_EQ(Rig.Form->Units(), duCM);
    EXPECT_TRUE(Rig.Form->ShowGrid());
    EXPECT_DOUBLE_EQ(Rig.Form->Scale(), 1);
    // What the defaults leave alone keeps its value.
    EXPECT_EQ(Rig.Form->MemoFontSize, 14);
    EXPECT_EQ(Rig.Form->GapBetweenBands, 9);
}

TEST(DesignerOptions, TheOptionsCommandShowsTheDialogAndCancelChangesNothing) {
    TSettingsScope Scope;
    TRig Rig;
    bool Shown = false;
    // The command runs a modal dialog and returns only when that closes, so the answer is queued
    // first and runs inside the dialog's event loop. If another widget is modal, Shown stays false
    // and the test fails.
    QTimer::singleShot(0, [&] {
        auto* Dlg = qobject_cast<TvekOptionsEditor*>(QApplication::activeModalWidget());
        if (Dlg == nullptr) return;
        Shown = true;
        // An edit before Cancel, so that a dialog that wrote its values anyway would leave 0.5
        // behind.
        Dlg->CME->setText("0.5");
        Dlg->CancelB->click();
    });
    Rig.Form->Action("OptionsMI")->trigger();
    EXPECT_TRUE(Shown);
    EXPECT_DOUBLE_EQ(Rig.Form->GridSize(1), 0.1);
}

TEST(DesignerAbout, TitleVersionAndNotice) {
    TSettingsScope Scope;
    TRig Rig;
    TvekAboutForm About(Rig.Form.get(), &Rig.Report);
    EXPECT_EQ(About.windowTitle(), "About Vekora");
    EXPECT_EQ(About.Label1->text(), "Vekora FMX");
    EXPECT_EQ(About.Label2->text(), "Version " + Rig.Report.Version());
    // Without this an empty version on both sides would satisfy the line above.
    EXPECT_FALSE(Rig.Report.Version().isEmpty());
    EXPECT_TRUE(About.Label3->text().contains(QString::number(QDate::currentDate().year())));
    EXPECT_FALSE(About.Image1->pixmap().isNull());
    EXPECT_EQ(About.size(), QSize(255, 276));
    // The registered mark stands at the title's top right.
    ASSERT_NE(About.Label10, nullptr);
    EXPECT_EQ(About.Label10->text(), QString(QChar(0x00ae)));
    About.show();
    // The geometry is read only after the pending show and layout events have run.
    QApplication::processEvents();
    const QRect Title = About.Label1->geometry(), Mark = About.Label10->geometry();
    // QRect::right() is the last pixel inside the rectangle, left + width - 1. The mark may thus
    // start on the title's last pixel or up to 4 pixels further right.
    EXPECT_GE(Mark.left(), Title.right());
    EXPECT_LE(Mark.left(), Title.right() + 4);
    EXPECT_EQ(Mark.top(), Title.top());
    EXPECT_TRUE(About.rect().contains(Mark));
    About.hide();
    bool Shown = false;
    QTimer::singleShot(0, [&] {
        if (auto* Dlg = qobject_cast<TvekAboutForm*>(QApplication::activeModalWidget())) {
            Shown = true;
            Dlg->Button1->click();
        }
    });
    Rig.Form->Action("AboutMI")->trigger();
    EXPECT_TRUE(Shown);
}

// Each table pairs a control's name with the number of its text, and the expected text comes from
// vekGet. The test therefore checks that the right number is used, whatever the wording. Two
// controls may share a number, as DeletePageMI and DeletePageMI1 do with 2413.
TEST(DesignerLocalize, NumberedTextsOnMenuItemsButtonsAndBoxes) {
    TSettingsScope Scope;
    TRig Rig;
    TvekDesignerForm& Form = *Rig.Form;
    // Caption (menu item) or hint (tool button) of each control with its number.
    const std::pair<const char*, int> Captions[] = {{"FileMenu", 2378},        {"EditMenu", 2379},
                                                    {"FindMI", 2380},          {"FindNextMI", 2381},
                                                    {"ReplaceMI", 2382},       {"ReportMenu", 2383},
                                                    {"ReportDataMI", 2384},    {"ReportSettingsMI", 2385},
                                                    {"ReportStylesMI", 2386},  {"ViewMenu", 2387},
                                                    {"ShowRulersMI", 2397},    {"ShowGuidesMI", 2398},
                                                    {"DeleteGuidesMI", 2399},  {"OptionsMI", 2400},
                                                    {"HelpMenu", 2401},        {"AboutMI", 2403},
                                                    {"UndoMI", 2405},          {"RedoMI", 2406},
                                                    {"CutMI", 2407},           {"CopyMI", 2408},
                                                    {"PasteMI", 2409},         {"GroupMI", 2410},
                                                    {"UngroupMI", 2411},       {"DeleteMI", 2412},
                                                    {"DeletePageMI", 2413},    {"DeletePageMI1", 2413},
                                                    {"SelectAllMI", 2414},     {"EditMI", 2415},
                                                    {"BringtoFrontMI", 2416},  {"SendtoBackMI", 2417},
                                                    {"NewMI", 2418},           {"NewReportMI", 2419},
                                                    {"NewPageMI", 2420},       {"NewPageMI1", 2420},
                                                    {"NewDialogMI", 2421},     {"NewDialogMI1", 2421},
                                                    {"OpenMI", 2422},          {"SaveMI", 2423},
                                                    {"SaveAsMI", 2424},        {"VariablesMI", 2425},
                                                    {"PageSettingsMI", 2426},  {"PageSettingsMI1", 2426},
                                                    {"PreviewMI", 2427},       {"ExitMI", 2428},
                                                    {"ReportTitleMI", 2429},   {"OverlayMI", 2446},
                                                    {"VerticalbandsMI", 2447}, {"HeaderMI1", 2448},
                                                    {"ChildMI1", 2455},        {"R0MI", 2456},
                                                    {"R270MI", 2460},          {"BoldMI", 2462},
                                                    {"N15cpiMI", 2470}};
    for (const auto& [Name, Id] : Captions) {
        // Ends the test on an unknown name, as the next line dereferences the action.
        ASSERT_NE(Form.Action(QLatin1String(Name)), nullptr) << Name;
        EXPECT_EQ(Form.Action(QLatin1String(Name))->text(), vekGet(Id)) << Name << " " << Id;
    }
    const std::pair<const char*, int> Hints[] = {
        {"OpenScriptB", 2300}, {"EvaluateB", 2305}, {"AlignLeftsB", 2308},      {"SameHeightB", 2319},
        {"BoldB", 2324},       {"RotateB", 2329},   {"TextAlignBottomB", 2336}, {"FrameTopB", 2338},
        {"FrameStyleB", 2347}, {"NewB", 2350},      {"PageSettingsB", 2357},    {"CutB", 2359},
        {"PasteB", 2361},      {"UndoB", 2363},     {"SetToGridB", 2369},       {"ObjectSelectB", 2372},
        {"ObjectBandB", 2377}, {"FontB", 2461},     {"BreakPointB", 2476},      {"RunToCursorB", 2477}};
    for (const auto& [Name, Id] : Hints)
        EXPECT_EQ(Form.Action(QLatin1String(Name))->toolTip(), vekGet(Id)) << Name << " " << Id;
    const std::pair<const char*, int> Boxes[] = {{"StyleCB", 2321},
                                                 {"FontNameCB", 2322},
                                                 {"FontSizeCB", 2323},
                                                 {"FrameWidthCB", 2348},
                                                 {"ScaleCB", 2370}};
    // A combo box shows its own contents, so its text is kept in the dynamic property TagString
    // and read from there.
    for (const auto& [Name, Id] : Boxes)
        EXPECT_EQ(Form.findChild<QComboBox*>(QLatin1String(Name))->property("TagString").toString(),
                  vekGet(Id))
            << Name;
    EXPECT_EQ(Form.OpenDialogFilter(), "Report (*.vk3)|*.vk3");
    EXPECT_TRUE(Form.ScriptDialogFilter().startsWith("Pascal files (*.pas)|*.pas|"));
    // Pictures on the buttons and on the menu items of the same commands.
    for (const char* Name : {"NewB", "SaveB", "FrameAllB", "BoldB", "NewReportMI", "SaveAsMI",
                             "DeletePageMI1", "DeleteMI", "FindMI", "BringtoFrontMI", "SendtoBackMI",
                             "ReportDataMI", "ReportSettingsMI", "ReportStylesMI", "VariablesMI"})
        EXPECT_FALSE(Form.Action(QLatin1String(Name))->icon().isNull()) << Name;
    // Equal cache keys mean that the menu item and the button share one icon, not two that look
    // alike.
    EXPECT_EQ(Form.Action("SaveAsMI")->icon().cacheKey(), Form.Action("SaveB")->icon().cacheKey());
}

TEST(DesignerSettingsDisplay, PicturesOfTheAboutBoxAndTheOptionsDialog) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    TSettingsScope Scope;
    TRig Rig;
    TvekAboutForm About(Rig.Form.get(), &Rig.Report);
    About.show();
    // The grab has to wait until the window system has exposed the window.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&About));
    EXPECT_TRUE(vek_test::SavePicture(About.grab(), QStringLiteral("designer-about.png")));
    TvekOptionsEditor Options(Rig.Form.get());
    Options.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&Options));
    EXPECT_TRUE(vek_test::SavePicture(Options.grab(), QStringLiteral("designer-options.png")));
}
