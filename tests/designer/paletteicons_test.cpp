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
#include <gtest/gtest.h>
#include <map>
#include <memory>

using namespace vekora;

namespace {

QImage IconPicture(const QIcon& Icon) {
    return Icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// One picture per image number: numbers that differ must show pictures that differ, and none may be the
// sheet that fills the strip's unused cells.
void ExpectOwnPictures(const std::map<int, QImage>& Pictures, const char* Where) {
    QImage Placeholder;
    vekResources().LoadImageFromResouce(Placeholder, 120); // a cell no entry names
    Placeholder = Placeholder.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (auto A = Pictures.begin(); A != Pictures.end(); ++A) {
        EXPECT_NE(A->second, Placeholder) << Where << ": image " << A->first << " is the placeholder";
        bool Empty = true;
        for (int Y = 0; Y < 16 && Empty; ++Y)
            for (int X = 0; X < 16 && Empty; ++X) Empty = qAlpha(A->second.pixel(X, Y)) == 0;
        EXPECT_FALSE(Empty) << Where << ": image " << A->first << " is empty";
        for (auto B = std::next(A); B != Pictures.end(); ++B)
            EXPECT_NE(A->second, B->second) << Where << ": images " << A->first << " and " << B->first;
    }
}

} // namespace

TEST(DesignerPaletteIcons, EachKindOfObjectShowsAPictureOfItsOwn) {
    TvekReport Report;
    (new TvekDataPage(&Report))->SetName(QStringLiteral("Data"));
    auto* Page = new TvekReportPage(&Report);
    Page->SetName(QStringLiteral("Page1"));
    (new TvekMasterData(Page))->SetName(QStringLiteral("MasterData1"));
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
