// The road a user takes with the demo on a real display: choose the first sample, open the designer,
// drag the customers' Country field onto the data band, save the template under a new name, preview
// it, close; the command line then builds the saved template into the same pages, each row with its
// customer's country.

#include "core/data/vekDataSets.h"
#include "core/objects/vekBands.h"
#include "core/objects/vekMemoView.h"
#include "core/platform/vekFMXControls.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekQtDialogs.h"
#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "demo/vekDemoMain.h"
#include "designer/vekDataTree.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "engine/vekPreviewForm.h"
#include "rtl/Dialogs.h"
#include "tests/support/RunVekora.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace vekora;

namespace road_test {

QString Num(int V) {
    return QString::number(V);
}

// xdotool with Args, started and left running: a drag needs the event loop while it plays.
std::unique_ptr<QProcess> Xdo(const QStringList& Args) {
    auto P = std::make_unique<QProcess>();
    P->start(QStringLiteral("xdotool"), Args);
    return P;
}

QStringList ClickAt(QPoint P) {
    return {QStringLiteral("mousemove"),
            Num(P.x()),
            Num(P.y()),
            QStringLiteral("sleep"),
            QStringLiteral("0.2"),
            QStringLiteral("click"),
            QStringLiteral("1")};
}

QString XPath(const QString& File, const QString& Expr) {
    QProcess P;
    P.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), Expr, File});
    if (!P.waitForFinished(30000)) P.kill();
    return QString::fromUtf8(P.readAllStandardOutput()).trimmed();
}

// The first shown top-level window of class T.
template <class T> T* Shown() {
    for (QWidget* W : QApplication::topLevelWidgets())
        if (auto* Found = dynamic_cast<T*>(W); Found != nullptr && W->isVisible()) return Found;
    return nullptr;
}

// Runs Act once a window of class T shows (polled: the window may run a modal loop of its own).
template <class T> void WhenShown(std::function<void(T*)> Act) {
    auto* Timer = new QTimer;
    QObject::connect(Timer, &QTimer::timeout, [Timer, Act] {
        T* W = Shown<T>();
        if (W == nullptr) return;
        Timer->stop();
        Timer->deleteLater();
        Act(W);
    });
    Timer->start(50);
}

bool Save(QWidget* W, const QString& File) {
    return W->grab().save(File, "PNG");
}

// Each customer's company and country, from the data file.
QList<std::pair<QString, QString>> CustomerCountries(const QString& DataFile) {
    QList<std::pair<QString, QString>> Result;
    const int Rows = XPath(DataFile, QStringLiteral("count(//ROW)")).toInt();
    for (int I = 1; I <= Rows; ++I)
        Result.append({XPath(DataFile, QStringLiteral("string(//ROW[%1]/@Company)").arg(I)),
                       XPath(DataFile, QStringLiteral("string(//ROW[%1]/@Country)").arg(I))});
    return Result;
}

// The rows of a prepared report that hold both texts.
int RowsWith(const QString& Prepared, const QString& Company, const QString& Country) {
    return XPath(Prepared, QStringLiteral("count(//b3[*[@u=\"%1\"] and *[@u=\"%2\"]])").arg(Company, Country))
        .toInt();
}

struct TIniScope {
    QString Saved = vekIniFileName();
    explicit TIniScope(const QString& File) { vekSetIniFileName(File); }
    ~TIniScope() { vekSetIniFileName(Saved == vekDefaultIniFileName() ? QString() : Saved); }
};

} // namespace road_test

using namespace road_test;

TEST(DemoRoadDisplay, ADroppedFieldIsSavedPreviewedAndBuiltByTheCommand) {
    if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X display";
    QTemporaryDir Dir;
    const TIniScope Ini(Dir.filePath(QStringLiteral("road.config")));
    const QString DataDir = QStringLiteral(VEKORA_DEMO_DIR "/Data");
    const QString Saved = Dir.filePath(QStringLiteral("countries.vk3"));
    const QString Shots = QDir(QStringLiteral(VEKORA_BINARY_DIR)).filePath(QStringLiteral("road"));
    QDir().mkpath(Shots);
    TDialogServiceOverride Windows(std::make_unique<TQtDialogService>());
    QStringList Errors;
    const std::unique_ptr<TDataModule3> Data = vekDemoRegisterTables(DataDir, Errors);
    ASSERT_TRUE(Errors.isEmpty()) << Errors.join(u'\n').toStdString();
    // The window reads copies of the samples: nothing the road does can write over the originals.
    const QString Samples = Dir.filePath(QStringLiteral("samples"));
    ASSERT_TRUE(QDir().mkpath(Samples));
    for (const char* Name : {"1.vk3", "2.vk3"})
        ASSERT_TRUE(QFile::copy(QStringLiteral(VEKORA_DEMO_DIR "/samples/") + QLatin1String(Name),
                                QDir(Samples).filePath(QLatin1String(Name))));
    TForm2 Form(Samples + u'/');
    Form.resize(700, 500);
    Form.show();
    Form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Form));

    // Sample 1, chosen with the mouse in the tree (another sample is selected first).
    ASSERT_TRUE(Form.SelectSample(2));
    QTreeWidgetItem* Item = nullptr;
    for (int G = 0; G < Form.TreeView1->topLevelItemCount() && Item == nullptr; ++G)
        for (int I = 0; I < Form.TreeView1->topLevelItem(G)->childCount(); ++I)
            if (Form.TreeView1->topLevelItem(G)->child(I)->text(0) == vekDemoSamples()[0].Text)
                Item = Form.TreeView1->topLevelItem(G)->child(I);
    ASSERT_NE(Item, nullptr);
    Form.TreeView1->scrollToItem(Item);
    QApplication::processEvents();
    auto Click =
        Xdo(ClickAt(Form.TreeView1->viewport()->mapToGlobal(Form.TreeView1->visualItemRect(Item).center())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Form.SelectedTag() == 1; }, 8000)) << "clicking sample 1";
    Click->waitForFinished(5000);
    EXPECT_TRUE(Save(&Form, QDir(Shots).filePath(QStringLiteral("road-demo.png"))));

    // Design: the designer runs modally; the rest of the road happens inside it.
    bool Done = false;
    QString Failure;
    WhenShown<TvekDesignerForm>([&](TvekDesignerForm* D) {
        // However the road ends, the designer closes and the modal loop returns.
        struct TClose {
            TvekDesignerForm* D;
            bool& Done;
            ~TClose() {
                // A question about unsaved changes is answered No: the file was saved under its new name.
                WhenShown<QMessageBox>([](QMessageBox* Box) {
                    if (QAbstractButton* No = Box->button(QMessageBox::No))
                        No->click();
                    else
                        Box->reject();
                });
                D->close();
                Done = true;
            }
        } Close{D, Done};
        ASSERT_TRUE(QTest::qWaitForWindowExposed(D));
        // Made large enough to show the whole width of the page, as a user would.
        D->setGeometry(QRect(40, 30, 1500, 930));
        QTest::qWait(300);
        D->activateWindow();
        QApplication::processEvents();
        TvekReport* R = D->Report();
        auto* Band = dynamic_cast<TvekDataBand*>(R->FindObject(QStringLiteral("MasterData1")));
        ASSERT_NE(Band, nullptr);
        ASSERT_NE(D->Page(), nullptr);
        EXPECT_EQ(R->FindObject(QStringLiteral("CustomersCountry")), nullptr);

        // The Country field of Customers in the data tree.
        TvekDataTreeForm* Tree = D->DataTree();
        ASSERT_NE(Tree, nullptr);
        QTreeWidgetItem* Country = nullptr;
        for (QTreeWidgetItemIterator It(Tree->DataTree); *It; ++It)
            if ((*It)->text(0) == u"Country" && (*It)->parent() != nullptr &&
                (*It)->parent()->text(0) == u"Customers")
                Country = *It;
        ASSERT_NE(Country, nullptr) << "the data tree has no Customers.Country";
        Tree->DataTree->scrollToItem(Country);
        QApplication::processEvents();
        const QPoint From =
            Tree->DataTree->viewport()->mapToGlobal(Tree->DataTree->visualItemRect(Country).center());
        TDesignerWorkspace* W = D->Workspace();
        const double S = W->Scale();
        const QPoint To = W->mapToGlobal(QPoint(int(560 * S), int((Band->AbsTop() + 8) * S)));
        ASSERT_TRUE(
            D->ScrollBox()->viewport()->rect().contains(D->ScrollBox()->viewport()->mapFromGlobal(To)))
            << "the band is not in view";
        // Pressed once to select it, then pulled onto the band.
        QStringList Steps;
        const auto Step = [&](const QStringList& Action) {
            Steps << Action << QStringLiteral("sleep") << QStringLiteral("0.3");
        };
        const auto MoveTo = [&](QPoint P) { Step({QStringLiteral("mousemove"), Num(P.x()), Num(P.y())}); };
        MoveTo(From);
        Step({QStringLiteral("click"), QStringLiteral("1")});
        // Past the double-click time: the press starts a drag, not a second click.
        Step({QStringLiteral("sleep"), QStringLiteral("0.4")});
        Step({QStringLiteral("mousedown"), QStringLiteral("1")});
        MoveTo(From - QPoint(20, 0));
        MoveTo(To);
        MoveTo(To + QPoint(4, 2));
        Steps << QStringLiteral("mouseup") << QStringLiteral("1");
        auto Drag = Xdo(Steps);
        const bool Dropped = QTest::qWaitFor(
            [&] { return R->FindObject(QStringLiteral("CustomersCountry")) != nullptr; }, 10000);
        Drag->waitForFinished(5000);
        QApplication::processEvents();
        EXPECT_TRUE(Save(D, QDir(Shots).filePath(QStringLiteral("road-designer.png"))));
        ASSERT_TRUE(Dropped) << "the drop made no field object";
        auto* Field = dynamic_cast<TvekMemoView*>(R->FindObject(QStringLiteral("CustomersCountry")));
        ASSERT_NE(Field, nullptr);
        EXPECT_EQ(Field->Parent(), Band);
        EXPECT_EQ(Field->DataField(), QStringLiteral("Country"));
        ASSERT_NE(Field->DataSet(), nullptr);
        EXPECT_EQ(Field->DataSet()->UserName(), QStringLiteral("Customers"));
        EXPECT_TRUE(D->Modified());

        // Save As, the name typed into the file dialog.
        WhenShown<QFileDialog>([&](QFileDialog* F) {
            auto* Name = F->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (Name == nullptr) {
                F->reject();
                return;
            }
            // The name as a whole (the dialog's completer takes typed separators as folder changes), and
            // chosen in the list too, where the proposed file stands selected.
            F->selectFile(Saved);
            Name->setText(Saved);
            static_cast<QDialog*>(F)->accept();
        });
        D->Action(QStringLiteral("SaveAsMI"))->trigger();
        ASSERT_TRUE(QFile::exists(Saved)) << "Save As wrote nothing";
        EXPECT_EQ(R->FileName(), Saved);
        EXPECT_FALSE(D->Modified());

        // Preview from the designer's tool bar; the preview shows the built pages and is closed.
        QToolButton* PreviewB = nullptr;
        for (QToolButton* B : D->findChildren<QToolButton*>())
            if (B->defaultAction() == D->Action(QStringLiteral("PreviewB")) && B->isVisible()) PreviewB = B;
        ASSERT_NE(PreviewB, nullptr);
        bool Previewed = false;
        WhenShown<TvekPreviewForm>([&](TvekPreviewForm* P) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(P));
            EXPECT_TRUE(QTest::qWaitFor([&] { return R->PreviewPages()->Count() > 0; }, 30000));
            QTest::qWait(500);
            EXPECT_TRUE(Save(P, QDir(Shots).filePath(QStringLiteral("road-preview.png"))));
            R->PreviewPages()->SaveToFile(Dir.filePath(QStringLiteral("preview.vkp")));
            P->close();
            Previewed = true;
        });
        auto Press = Xdo(ClickAt(PreviewB->mapToGlobal(PreviewB->rect().center())));
        EXPECT_TRUE(QTest::qWaitFor([&] { return Previewed; }, 60000)) << "the preview did not show";
        Press->waitForFinished(5000);
        // Back in the designer, the template is the saved one.
        EXPECT_TRUE(QTest::qWaitFor([&] { return Shown<TvekPreviewForm>() == nullptr; }, 10000));
        EXPECT_NE(R->FindObject(QStringLiteral("CustomersCountry")), nullptr);
    });
    auto Design = Xdo(ClickAt(Form.btnDesign->mapToGlobal(Form.btnDesign->rect().center())));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Done; }, 180000)) << "the designer did not close";
    Design->waitForFinished(5000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Shown<TvekDesignerForm>() == nullptr; }, 10000));
    ASSERT_TRUE(QFile::exists(Saved));

    // The saved template binds the new object to the field.
    EXPECT_EQ(XPath(Saved, QStringLiteral("string(//TvekMemoView[@Name=\"CustomersCountry\"]/@DataField)")),
              QStringLiteral("Country"));
    // The preview showed each customer's country in the customer's row; so does the command's build,
    // with the pages sample 1 has.
    const QList<std::pair<QString, QString>> Customers =
        CustomerCountries(QDir(DataDir).filePath(QStringLiteral("customer.xml")));
    ASSERT_GT(Customers.size(), 10);
    const QString Sample1 = QStringLiteral(VEKORA_DEMO_DIR "/samples/1.vk3");
    const vek_test::TVekoraRun Original = vek_test::RunVekora({"build", Sample1, "--data", DataDir});
    ASSERT_EQ(Original.Code, 0) << Original.Err.toStdString();
    const QString Built = Dir.filePath(QStringLiteral("built.vkp"));
    const vek_test::TVekoraRun Run = vek_test::RunVekora({"build", Saved, "--data", DataDir, "-o", Built});
    ASSERT_EQ(Run.Code, 0) << Run.Err.toStdString();
    EXPECT_EQ(Run.Out.trimmed(), Original.Out.trimmed());
    for (const QString& Prepared : {Dir.filePath(QStringLiteral("preview.vkp")), Built})
        for (const auto& [Company, Country] : Customers) {
            SCOPED_TRACE((Prepared + u' ' + Company).toStdString());
            EXPECT_FALSE(Country.isEmpty());
            EXPECT_EQ(RowsWith(Prepared, Company, Country), 1);
        }
}
