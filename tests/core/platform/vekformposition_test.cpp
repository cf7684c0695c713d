// Library windows that keep their position in the settings file.

#include "core/platform/vekForm.h"
#include "rtl/IniFiles.h"
#include "tests/core/platform/error_boxes.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <gtest/gtest.h>

using namespace vekora;

// A window that stores its position in the given file (section "Form.TvekForm": the section follows
// the meta-object class).
class PositionTestForm : public TvekForm {
public:
    // The file name alone has no effect: storing is off by default and has to be switched on as
    // well.
    explicit PositionTestForm(const QString& IniFile) {
        SetIniFile(IniFile);
        SetStorePosition(true);
    }
};

TEST(TvekFormPosition, HidingSavesAndShowingRestores) {
    QTemporaryDir Dir;
    const QString IniName = Dir.filePath(QStringLiteral("settings.config"));
    {
        PositionTestForm Form(IniName);
        Form.move(40, 50);
        Form.resize(300, 200);
        Form.show();
        EXPECT_FALSE(QFile::exists(IniName)); // nothing saved yet: showing only reads
        // Bounds that differ from those at the time of showing prove that hiding saves the current
        // ones.
        Form.move(60, 70);
        Form.resize(320, 210);
        Form.hide();
    }
    // The file is read into memory when this object is made, so it is opened only after the window
    // has saved.
    TMemIniFile Ini(IniName);
    const QString Section = QStringLiteral("Form.TvekForm");
    EXPECT_EQ(Ini.ReadInteger(Section, "Left", -1), 60);
    EXPECT_EQ(Ini.ReadInteger(Section, "Top", -1), 70);
    EXPECT_EQ(Ini.ReadInteger(Section, "Width", -1), 320);
    EXPECT_EQ(Ini.ReadInteger(Section, "Height", -1), 210);
    // The default passed is the opposite of the expected value, as -1 is for the numbers above, so
    // a missing key fails the check.
    EXPECT_FALSE(Ini.ReadBool(Section, "Maximized", true));
    EXPECT_TRUE(Ini.ReadBool(Section, "Visible", false));

    PositionTestForm Again(IniName);
    Again.resize(100, 100);
    Again.show();
    EXPECT_EQ(Again.pos(), QPoint(60, 70)); // the frame's corner, as saved
    EXPECT_EQ(Again.size(), QSize(320, 210));
}

TEST(TvekFormPosition, ModalDialogAndFreeingAVisibleWindowSave) {
    QTemporaryDir Dir;
    const QString IniName = Dir.filePath(QStringLiteral("settings.config"));
    const QString Section = QStringLiteral("Form.TvekForm");
    {
        PositionTestForm Form(IniName);
        Form.setGeometry(30, 40, 250, 180);
        // ShowModal does not return until the form closes, so the move and the result have to come
        // from a timer running inside its event loop.
        QTimer::singleShot(20, &Form, [&] {
            Form.move(35, 45);
            Form.SetModalResult(mrOk);
        });
        EXPECT_EQ(Form.ShowModal(), mrOk);
        // A fresh reader for every check, since one opened earlier would still hold the old
        // contents.
        EXPECT_EQ(TMemIniFile(IniName).ReadInteger(Section, "Left", -1), 35);
    }
    {
        PositionTestForm Form(IniName);
        Form.show();
        EXPECT_EQ(Form.pos(), QPoint(35, 45));
        // No hide follows, so only the destructor at the end of this block can save the 90 read
        // below.
        Form.move(90, 95);
    } // freed while shown
    EXPECT_EQ(TMemIniFile(IniName).ReadInteger(Section, "Left", -1), 90);
}

TEST(TvekFormPosition, RestoredWindowsStayReachable) {
    QTemporaryDir Dir;
    const QString IniName = Dir.filePath(QStringLiteral("settings.config"));
    const QString Section = QStringLiteral("Form.TvekForm");
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    // The cases are built from the real screen. On one of 1920 by 1080 at the origin, right() is
    // 1919 and bottom() 1079, so the second case puts the corner at 1879, 1039, and bottom() + 1
    // is the first row outside.
    const struct {
        int Left, Top;
        bool Kept;
    } Cases[] = {
        {20, 30, true},
        {Screen.right() - 40, Screen.bottom() - 40, true}, // partly visible: the user can still reach it
        {Screen.right() + 5000, 30, false},
        {-5000, -5000, false},
        {20, Screen.bottom() + 1, false},
    };
    for (const auto& C : Cases) {
        {
            TMemIniFile Ini(IniName);
            Ini.WriteInteger(Section, "Left", C.Left);
            Ini.WriteInteger(Section, "Top", C.Top);
            Ini.WriteInteger(Section, "Width", 200);
            Ini.WriteInteger(Section, "Height", 150);
            // Writes stay in memory until UpdateFile puts them on disk, where the form below reads
            // them.
            Ini.UpdateFile();
        }
        PositionTestForm Form(IniName);
        Form.RestorePosition();
        // The saved size is used even when the saved position is rejected.
        EXPECT_EQ(Form.size(), QSize(200, 150)) << C.Left << "," << C.Top;
        if (C.Kept)
            EXPECT_EQ(Form.pos(), QPoint(C.Left, C.Top));
        else
            EXPECT_TRUE(Screen.contains(Form.geometry().topLeft())) << C.Left << "," << C.Top;
    }

    // A maximised window is maximised again and keeps its bounds.
    TMemIniFile Ini(IniName);
    // The file still holds the size 200 by 150 from the last case. The form's own bounds surviving
    // the restore shows that a maximised entry does not apply the stored ones.
    Ini.WriteBool(Section, "Maximized", true);
    Ini.UpdateFile();
    PositionTestForm Form(IniName);
    Form.setGeometry(5, 6, 70, 80);
    Form.RestorePosition();
    EXPECT_TRUE(Form.windowState() & Qt::WindowMaximized);
    EXPECT_EQ(Form.geometry(), QRect(5, 6, 70, 80));
}

TEST(TvekFormPosition, OffByDefaultAndTheLibrarySettingsFile) {
    EXPECT_EQ(vekDefaultIniFileName(), QDir::homePath() + QStringLiteral("/VekoraFMX.config"));
    EXPECT_EQ(vekIniFileName(), vekDefaultIniFileName());

    QTemporaryDir Dir;
    const QString IniName = Dir.filePath(QStringLiteral("library.config"));
    vekSetIniFileName(IniName);
    // Puts the default name back even if the test is left early by an exception; the name is
    // shared by the whole program, and an empty one selects the default.
    struct RestoreDefaultIniName {
        ~RestoreDefaultIniName() { vekSetIniFileName(QString()); }
    } Restore;
    EXPECT_EQ(vekIniFileName(), IniName);

    {
        TvekForm Quiet; // does not store its position unless asked
        Quiet.show();
        Quiet.hide();
    }
    EXPECT_FALSE(QFile::exists(IniName));

    {
        TvekForm Form; // no file of its own: the library's
        Form.SetStorePosition(true);
        Form.setGeometry(12, 13, 140, 150);
        Form.show();
        Form.hide();
    }
    // The section is named after the form's class, and the height found there shows that the form
    // fell back to the library's file.
    EXPECT_EQ(vekOpenIniFile()->ReadInteger(QStringLiteral("Form.TvekForm"), "Height", -1), 150);
    vekSetIniFileName(QString());
    EXPECT_EQ(vekIniFileName(), vekDefaultIniFileName());
}

TEST(TvekFormPosition, UnusableSettingsFileIsReportedAndTheWindowStillWorks) {
    QTemporaryDir Dir;
    // A folder where the file should be: it can be neither read nor written.
    const QString IniName = Dir.filePath(QStringLiteral("taken"));
    ASSERT_TRUE(QDir().mkpath(IniName));
    QStringList Errors;
    // Replaces the message boxes so that they are collected in Errors instead of waiting for a
    // user. Errors is declared first and so outlives the service that fills it.
    TDialogServiceOverride Service(std::make_unique<PlatformErrorBoxes>(Errors));

    PositionTestForm Form(IniName);
    Form.setGeometry(20, 30, 200, 100);
    // Called directly, restoring and saving pass the error on to the caller. Inside ShowModal the
    // same errors are reported instead, and the form still opens, keeps its bounds and returns its
    // result.
    EXPECT_THROW(Form.RestorePosition(), Exception);
    EXPECT_THROW(Form.SavePosition(), Exception);
    QTimer::singleShot(20, &Form, [&] { Form.SetModalResult(mrOk); });
    EXPECT_EQ(Form.ShowModal(), mrOk);
    EXPECT_EQ(Form.geometry(), QRect(20, 30, 200, 100));
    EXPECT_EQ(Errors.size(), 2); // once opening, once closing
    for (const QString& Error : Errors) EXPECT_FALSE(Error.isEmpty());
}
