// The pictures of the object palette: every kind of object shows one of its own, on the tool bar and in
// the menus of the categories.

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekPages.h"
#include "core/platform/vekRes.h"
#include "core/report/vekReport.h"
#include "designer/vekDesgn.h"
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidgetAction>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>

using namespace vekora;

namespace {

QImage IconPicture(const QIcon& Icon) {
    return Icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

bool IsEmpty(const QImage& Picture) {
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X)
            if (qAlpha(Picture.pixel(X, Y)) != 0) return false;
    return true;
}

QImage GenericSheet() {
    QImage Image;
    vekResources().LoadImageFromResouce(Image, 120); // a cell no entry names
    return Image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// One picture per image number: numbers that differ must show pictures that differ, and none may be the
// sheet that fills the strip's unused cells.
void ExpectOwnPictures(const std::map<int, QImage>& Pictures, const char* Where) {
    const QImage Sheet = GenericSheet();
    for (auto A = Pictures.begin(); A != Pictures.end(); ++A) {
        EXPECT_NE(A->second, Sheet) << Where << ": image " << A->first << " is the generic sheet";
        EXPECT_FALSE(IsEmpty(A->second)) << Where << ": image " << A->first << " is empty";
        for (auto B = std::next(A); B != Pictures.end(); ++B)
            EXPECT_NE(A->second, B->second) << Where << ": images " << A->first << " and " << B->first;
    }
}

// A report page with one band, as the designer opens it.
void FillReport(TvekReport& Report) {
    (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    (new TvekMasterData(Page))->SetName(QStringLiteral("MasterData1"));
}

} // namespace

TEST(DesignerPaletteIcons, EachKindOfObjectShowsAPictureOfItsOwn) {
    TvekReport Report;
    FillReport(Report);
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);

    std::map<int, QImage> Bar, Menus;
    std::vector<int> Categories;
    for (int I = 0; I < vekObjects()->Count(); ++I) {
        QAction* Button = Form.PaletteButton(I);
        if (Button == nullptr) continue;
        const TvekObjectItem* Item = vekObjects()->GetObjectItem(I);
        if (Item->ClassRef == nullptr) Categories.push_back(I);
        // Entries that share a number (the check box and its dialog twin) share the picture.
        const QImage Picture = IconPicture(Button->icon());
        const auto [It, New] = Bar.emplace(Item->ButtonImageIndex, Picture);
        if (!New) {
            EXPECT_EQ(It->second, Picture) << "image " << Item->ButtonImageIndex;
        }
    }
    ASSERT_GE(Bar.size(), 8u);
    ExpectOwnPictures(Bar, "tool bar");

    // The Draw category's menu: lines, arrows and shapes.
    ASSERT_FALSE(Categories.empty());
    for (int Category : Categories) {
        Form.PaletteButton(Category)->trigger();
        for (QAction* A : Form.ObjectsPopup()->actions()) {
            const TvekObjectItem* Item = vekObjects()->GetObjectItem(A->property("Tag").toInt());
            Menus.emplace(Item->ButtonImageIndex, IconPicture(A->icon()));
        }
        Form.ObjectsPopup()->hide();
    }
    EXPECT_GE(Menus.size(), 9u);
    ExpectOwnPictures(Menus, "category menu");
    Form.SetModified(false);
}

TEST(DesignerPaletteIcons, ToolBarButtonsShowPicturesOfTheirOwn) {
    TvekReport Report;
    FillReport(Report);
    TvekDesignerForm Form(nullptr, &Report);
    Form.FormShow(&Form);

    // Palette buttons are named by their image number: the check box and its dialog twin are one.
    std::map<const QAction*, QString> PaletteNames;
    for (int I = 0; I < vekObjects()->Count(); ++I)
        if (const QAction* Button = Form.PaletteButton(I))
            PaletteNames[Button] =
                QStringLiteral("palette %1").arg(vekObjects()->GetObjectItem(I)->ButtonImageIndex);
    std::map<QString, QImage> Shown;
    for (const QToolBar* Bar : Form.findChildren<QToolBar*>())
        for (const QAction* A : Bar->actions()) {
            if (A->isSeparator() || qobject_cast<const QWidgetAction*>(A) != nullptr) continue;
            const auto Palette = PaletteNames.find(A);
            Shown.emplace(Palette != PaletteNames.end() ? Palette->second : A->objectName(),
                          IconPicture(A->icon()));
        }
    // The menu entries whose pictures are not taken from a tool button.
    for (const char* Name : {"DeleteMI", "FindMI", "BringtoFrontMI", "SendtoBackMI", "ReportDataMI",
                             "ReportSettingsMI", "ReportStylesMI", "VariablesMI", "EvaluateMI"})
        Shown.emplace(QLatin1String(Name), IconPicture(Form.Action(QLatin1String(Name))->icon()));
    ASSERT_GE(Shown.size(), 60u);
    for (const char* Name : {"BoldB", "TextAlignBlockB", "AlignBottomsB", "SameHeightB", "BreakPointB"})
        EXPECT_EQ(Shown.count(QLatin1String(Name)), 1u) << Name;

    // The same command in two places, or a search that looks like the preview's magnifier.
    const std::set<std::pair<QString, QString>> Shared = {
        {"OpenB", "OpenScriptB"},    {"SaveB", "SaveScriptB"},
        {"FindMI", "PreviewB"},      {"PageSettingsB", "ReportSettingsMI"},
        {"EvaluateB", "EvaluateMI"},
    };
    const QImage Sheet = GenericSheet();
    for (auto A = Shown.begin(); A != Shown.end(); ++A) {
        EXPECT_NE(A->second, Sheet) << qPrintable(A->first) << " shows the generic sheet";
        EXPECT_FALSE(IsEmpty(A->second)) << qPrintable(A->first) << " shows nothing";
        for (auto B = std::next(A); B != Shown.end(); ++B)
            if (!Shared.contains({A->first, B->first}))
                EXPECT_NE(A->second, B->second) << qPrintable(A->first) << " and " << qPrintable(B->first);
    }
    Form.SetModified(false);
}
