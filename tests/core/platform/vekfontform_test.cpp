// The font dialog edits its own copy of a font.

#include "core/platform/vekFMX.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekFontForm.h"
#include "core/platform/vekRes.h"
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

using namespace vekora;

TEST(TvekFontForm, EditsTheFontAndReturnsOk) {
    TvekFontForm Form;
    TvekFont Edited;
    Edited.SetStyle({fsBold});
    Form.FontS()->Assign(&Edited);
    EXPECT_EQ(Form.SizeLB->count(), 16);
    EXPECT_EQ(Form.SizeLB->item(15)->text(), QStringLiteral("72"));

    QTimer::singleShot(20, &Form, [&] {
        EXPECT_TRUE(Form.BoldB->isChecked());
        EXPECT_FALSE(Form.ItalicB->isChecked());
        // Typing "li" selects the first family starting with LI, without rewriting the edit.
        Form.FontE->clear();
        QTest::keyClicks(Form.FontE, QStringLiteral("li"));
        ASSERT_NE(Form.FontLB->currentItem(), nullptr);
        EXPECT_TRUE(Form.FontLB->currentItem()->text().startsWith(QStringLiteral("Liberation")));
        EXPECT_EQ(Form.FontE->text(), QStringLiteral("li"));
        // A letter in the size edit puts the previous size back; a number is taken.
        QTest::keyClicks(Form.SizeE, QStringLiteral("x"));
        EXPECT_EQ(Form.SizeE->text(), QStringLiteral("10"));
        Form.SizeE->clear();
        QTest::keyClicks(Form.SizeE, QStringLiteral("14"));
        Form.ItalicB->click();
        Form.BoldB->click();
        Form.OkBtn->click();
    });
    ASSERT_EQ(Form.ShowModal(), mrOk);
    Edited.Assign(Form.FontS());
    EXPECT_TRUE(Edited.Name().startsWith(QStringLiteral("Liberation")));
    EXPECT_FLOAT_EQ(Edited.Size(), 14);
    EXPECT_EQ(Edited.Style(), TFontStyles{fsItalic});
}

TEST(TvekFontForm, StyleButtonsShowTheStripsTextStylePictures) {
    TvekFontForm Form;
    const struct {
        TvekToolButton* Button;
        int Column;
    } Cases[] = {{Form.BoldB, 0}, {Form.ItalicB, 1}, {Form.UnderlineB, 2}};
    for (const auto& C : Cases) {
        QImage Expected;
        vekResources().LoadImageFromResouce(Expected, 9, C.Column);
        EXPECT_EQ(C.Button->Bitmap().convertToFormat(QImage::Format_ARGB32),
                  Expected.convertToFormat(QImage::Format_ARGB32))
            << C.Column;
    }
    // Strikeout has no picture in the strip: it shows its own, not one of the others.
    const QImage Strike = Form.StrikeoutB->Bitmap();
    ASSERT_FALSE(Strike.isNull());
    for (const auto& C : Cases) EXPECT_NE(Strike, C.Button->Bitmap());
}
