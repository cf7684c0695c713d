/*
 * Runs the demo window against its sample templates and data tables. Each test builds a TForm2
 * over a folder of templates; most pick a sample by number with SelectSample and then read the
 * outcome from the label, the tree and the form's report. Preview and Design block inside their
 * click handlers, so those tests start a polling timer first, which inspects the opened window and
 * closes it from within the nested event loop. Export filters sit in a registry outside the form
 * that is filled while a form exists, so filter tests read it with a form alive.
 */
#include "demo/vekDemoMain.h"

#include "core/designer/vekDsgnIntf.h"
#include "core/objects/vekPages.h"
#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "designer/vekDesgn.h"
#include "engine/vekPageDrawing.h"
#include "engine/vekPreviewForm.h"
#include "export/pdf/vekExportPDF.h"
#include "export/vekExportCSV.h"
#include "export/vekExportHTML.h"
#include "export/vekExportImage.h"
#include "export/vekExportRTF.h"
#include "export/vekExportText.h"
#include "export/vekExportXML.h"
#include "objects/vekChBox.h"
#include "objects/vekGradient.h"
#include "rtl/Streams.h"
#include "script/runtime/tl_iinterpreter.h"
#include "tests/support/RecordingDialogs.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

using namespace vekora;

namespace {

// VEKORA_DEMO_DIR has to be a string literal supplied by the build, because it is joined to
// "/samples" at compile time.
QString vekDemoSamplesDir() {
    return QStringLiteral(VEKORA_DEMO_DIR "/samples");
}

// The sample numbers that have a template.
QList<int> vekDemoTemplateTags() {
    QList<int> Tags;
    // The file is found by number alone, so tag 7 looks for 7.vk3. Samples without a file are
    // skipped without notice, in the order of the sample table.
    for (const TvekDemoSample& S : vekDemoSamples())
        if (QFile::exists(QDir(vekDemoSamplesDir()).filePath(QString::number(S.Tag) + ".vk3"))) Tags << S.Tag;
    return Tags;
}

} // namespace

// The data module lives while the window does, as in the program.
struct DemoMainWindow : ::testing::Test {
    // Declared before Data because members are initialized in order of declaration, and the
    // initializer of Data already passes this list on.
    QStringList Errors;
    // The fixture is built before the test body and destroyed after it, so a TForm2 that is local
    // to a test is gone before the tables are.
    std::unique_ptr<TDataModule3> Data =
        vekDemoRegisterTables(QStringLiteral(VEKORA_DEMO_DIR "/Data"), Errors);
};

TEST_F(DemoMainWindow, TreeOfSamplesAndFirstDescription) {
    // This is the one test that looks at the registration errors; a table that fails to register
    // shows up here first.
    ASSERT_TRUE(Errors.isEmpty());
    TForm2 Form(vekDemoSamplesDir());
    // The program names the library it runs on.
    EXPECT_EQ(Form.windowTitle(), "Vekora for Qt");
    EXPECT_EQ(Form.Lb1->text(), "Vekora for Qt");
    // Four groups in order, with their samples in the tree's order.
    ASSERT_EQ(Form.TreeView1->topLevelItemCount(), 4);
    const char* Groups[] = {"Basic reports", "Cross Tabs", "Dialogs and script", "Other features"};
    // Samples per group, 41 in all. A sample added to the demo or moved to another group changes
    // these numbers.
    const int Counts[] = {14, 14, 3, 10};
    for (int G = 0; G < 4; ++G) {
        EXPECT_EQ(Form.TreeView1->topLevelItem(G)->text(0), Groups[G]);
        EXPECT_EQ(Form.TreeView1->topLevelItem(G)->childCount(), Counts[G]);
        EXPECT_TRUE(Form.TreeView1->topLevelItem(G)->isExpanded());
    }
    EXPECT_EQ(Form.TreeView1->topLevelItem(1)->child(8)->text(0), "Cross from non-DB data");
    // The item's position and its sample number are unrelated: the ninth child of the second group
    // carries number 60 in its UserRole data.
    EXPECT_EQ(Form.TreeView1->topLevelItem(1)->child(8)->data(0, Qt::UserRole).toInt(), 60);

    // Sample 1 is selected and described without any click; the script knows the program's folder.
    EXPECT_EQ(Form.SelectedTag(), 1);
    EXPECT_TRUE(Form.Label2->text().startsWith("Simple list.")) << Form.Label2->text().toStdString();
    EXPECT_EQ(Form.Report()->ReportOptions()->Name, "Simple list");
    // The folder ends in a slash, so a script can append a bare file name to wPath.
    EXPECT_EQ(Form.Report()->Script()->GetVariables("wPath").ToString(), vekDemoSamplesDir() + "/");

    // A group item asks for "0.vk3": nothing is loaded and the description empties.
    ASSERT_TRUE(Form.SelectSample(0));
    EXPECT_EQ(Form.SelectedTag(), 0);
    EXPECT_TRUE(Form.Label2->text().isEmpty());
    // Sample 1 was loaded just before, so zero pages shows that the old report was cleared and not
    // merely left unannounced.
    EXPECT_EQ(Form.Report()->PagesCount(), 0);
}

TEST_F(DemoMainWindow, EverySampleNameReadsWholeInTheTree) {
    TForm2 Form(vekDemoSamplesDir());
    Form.show();
    // Lets the pending show and layout events run; before that the widths read below would not be
    // the ones on screen.
    QApplication::processEvents();
    QTreeWidget* Tree = Form.TreeView1;
    // The widest name with its indentation fits the column, and the column the view.
    EXPECT_GE(Tree->columnWidth(0), static_cast<QAbstractItemView*>(Tree)->sizeHintForColumn(0));
    // The cast is needed because QTreeView declares sizeHintForColumn protected while
    // QAbstractItemView has it public. The call is virtual, so the tree's own version still runs.
    EXPECT_GE(Tree->viewport()->width(), static_cast<QAbstractItemView*>(Tree)->sizeHintForColumn(0));
    const QFontMetrics Metrics(Tree->font());
    for (int G = 0; G < Tree->topLevelItemCount(); ++G)
        for (int I = 0; I < Tree->topLevelItem(G)->childCount(); ++I) {
            QTreeWidgetItem* Item = Tree->topLevelItem(G)->child(I);
            // The rect's left edge includes the indentation, so left plus text width is where the
            // name ends: left 40 and a name of 150 need a viewport of at least 190. The groups
            // must be expanded, since an item under a collapsed one has an empty rect.
            const QRect Shown = Tree->visualItemRect(Item);
            EXPECT_LE(Shown.left() + Metrics.horizontalAdvance(Item->text(0)), Tree->viewport()->width())
                << Item->text(0).toStdString();
        }
    // The description and the buttons moved with the tree, inside the window.
    EXPECT_LE(Form.btnPreview->mapTo(&Form, QPoint(Form.btnPreview->width(), 0)).x(), Form.width());
    // mapTo gives the label's left edge in window coordinates. Comparing it with the bare width
    // counts the tree as starting at x = 0.
    EXPECT_GE(Form.Label2->mapTo(&Form, QPoint(0, 0)).x(), Tree->width());
}

TEST_F(DemoMainWindow, AHomePageThatNothingOpensTellsTheUser) {
    TForm2 Form(vekDemoSamplesDir());
    auto Boxes = std::make_unique<vekora::TRecordingDialogs>();
    // Ownership moves into Override on the next line, so the recorded messages are read through
    // this plain pointer, which must not be used once Override is gone.
    vekora::TRecordingDialogs* Shown = Boxes.get();
    TDialogServiceOverride Override(std::move(Boxes));
    // A copy of the current handler, put back after the loop. The replacement captures locals of
    // this test by reference and must not stay installed after they are gone.
    const auto Saved = vekOpenUrlHandler();
    QStringList Opened;
    // The first pass reports failure and the second success. Both ask for the address, so two URLs
    // are recorded, but only the failure may add a message.
    for (bool Opens : {false, true}) {
        vekOpenUrlHandler() = [&](const QUrl& Url) {
            Opened << Url.toString();
            return Opens;
        };
        Form.Label6Click();
    }
    vekOpenUrlHandler() = Saved;
    EXPECT_EQ(Opened, (QStringList{"https://example.org/vekora", "https://example.org/vekora"}));
    EXPECT_EQ(
        Shown->Messages,
        QStringList{"Could not open https://example.org/vekora: no program on this computer opens it."});
}

TEST_F(DemoMainWindow, EveryTemplateLoadsCleanly) {
    TForm2 Form(vekDemoSamplesDir());
    const QList<int> Tags = vekDemoTemplateTags();
    // Pins templates that must exist. Without this list a missing file would only shorten Tags,
    // and the loop below would pass with fewer samples.
    for (int Tag : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 32, 33, 34, 35, 36, 93, 94, 97, 98})
        EXPECT_TRUE(Tags.contains(Tag)) << Tag;
    // One form takes all templates in turn, so this also covers replacing a loaded report with the
    // next one.
    for (int Tag : Tags) {
        SCOPED_TRACE(Tag);
        ASSERT_TRUE(Form.SelectSample(Tag));
        TvekReport* R = Form.Report();
        EXPECT_EQ(R->Errors()->Count(), 0) << R->Errors()->Text().toStdString();
        EXPECT_GE(R->PagesCount(), 1);
        EXPECT_FALSE(Form.Label2->text().isEmpty());
        // The title of the tree item is the template's name.
        EXPECT_EQ(R->ReportOptions()->Name, Form.TreeView1->currentItem()->text(0));
        // Every dataset the template lists is one of the module's.
        for (int I = 0; I < R->DataSets()->Count(); ++I) {
            TvekDataSetItem* Item = R->DataSets()->Items(I);
            // Null means the listed name was not bound to a dataset on loading. The next check
            // asks the module for the same name, so a name bound to something outside it still
            // fails.
            EXPECT_NE(Item->DataSet(), nullptr) << Item->DataSetName().toStdString();
            EXPECT_NE(Data->ReportDataSet(Item->DataSetName()), nullptr) << Item->DataSetName().toStdString();
        }
    }
}

TEST_F(DemoMainWindow, UpperCaseExtensionAndMissingTemplate) {
    QTemporaryDir Dir;
    // On a case-sensitive file system 2.vk3 does not exist in this folder, so the form has to find
    // the upper-case spelling. Where case is ignored, the plain name would match as well.
    ASSERT_TRUE(QFile::copy(QDir(vekDemoSamplesDir()).filePath("2.vk3"), Dir.filePath("2.VK3")));
    TForm2 Form(Dir.path());
    // Sample 1 has no file here: an empty report with an empty description.
    EXPECT_EQ(Form.SelectedTag(), 1);
    EXPECT_TRUE(Form.Label2->text().isEmpty());
    EXPECT_EQ(Form.Report()->PagesCount(), 0);
    ASSERT_TRUE(Form.SelectSample(2));
    EXPECT_TRUE(Form.Label2->text().startsWith("Simple group."));
    EXPECT_EQ(Form.Report()->ReportOptions()->Name, "Simple group");
}

TEST_F(DemoMainWindow, EverySampleWithATemplateBuilds) {
    TForm2 Form(vekDemoSamplesDir());
    for (int Tag : vekDemoTemplateTags()) {
        SCOPED_TRACE(Tag);
        ASSERT_TRUE(Form.SelectSample(Tag));
        TvekReport* R = Form.Report();
        // Errors stay in the report's list instead of going to a message box.
        R->EngineOptions()->NewSilentMode = simSilent;
        EXPECT_TRUE(R->PrepareReport(true)) << R->Errors()->Text().toStdString();
        EXPECT_EQ(R->Errors()->Count(), 0) << R->Errors()->Text().toStdString();
        // ASSERT ends the whole test here because the next line goes through the pointer. The
        // EXPECT checks above let the remaining samples run after a failure.
        ASSERT_NE(R->PreviewPages(), nullptr);
        EXPECT_GE(R->PreviewPages()->Count(), 1);
    }
}

TEST_F(DemoMainWindow, PreviewShowsTheBuiltSample) {
    TForm2 Form(vekDemoSamplesDir());
    ASSERT_TRUE(Form.SelectSample(4));
    // The preview runs its own loop; once it shows the built pages, it is closed from inside that loop.
    int Shown = -1;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        // The preview can be visible before its pages are finished. A tick that finds the engine
        // running or no pages yet does nothing, and the next one looks again.
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W != &Form && W->isVisible() && Form.Report()->PreviewPages() != nullptr &&
                !Form.Report()->Engine()->Running && Form.Report()->PreviewPages()->Count() > 0) {
                Shown = Form.Report()->PreviewPages()->Count();
                W->close();
                Watch.stop();
            }
    });
    // Must start before the click, which returns only after the preview has closed.
    Watch.start(20);
    Form.btnPreviewClick();
    Watch.stop();
    // Shown stays -1 if no finished preview was ever seen, so this checks both that the handler
    // ran and that sample 4 gives at least two pages.
    EXPECT_GT(Shown, 1);
    EXPECT_EQ(Form.Report()->Errors()->Count(), 0) << Form.Report()->Errors()->Text().toStdString();
}

// The Design button opens the designer modally on the selected sample's report.
TEST_F(DemoMainWindow, DesignOpensTheSelectedSample) {
    TForm2 Form(vekDemoSamplesDir());
    ASSERT_TRUE(Form.SelectSample(1));
    QString Title;
    bool SameReport = false;
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        // The cast gives null both when no modal window is up yet and when the modal window is not
        // a designer; the tick then waits for the next one.
        auto* Designer = dynamic_cast<TvekCustomDesigner*>(QApplication::activeModalWidget());
        if (Designer == nullptr) return;
        // Stopped before closing, so that no further tick handles the same designer while it shuts
        // down.
        Watch.stop();
        Title = Designer->windowTitle();
        SameReport = Designer->Report() == Form.Report();
        Designer->close();
    });
    Watch.start(20);
    Form.btnDesignClick();
    EXPECT_EQ(Title, "Vekora - 1.vk3");
    EXPECT_TRUE(SameReport);
    // After the modal run the report no longer points to a designer, and merely opening and
    // closing it must not mark the report as modified.
    EXPECT_EQ(Form.Report()->Designer(), nullptr);
    EXPECT_FALSE(Form.Report()->Modified());
}

TEST_F(DemoMainWindow, PdfFilterAndTheNewObjectsOfSample31) {
    TForm2 Form(vekDemoSamplesDir());
    // The form's PDF filter is in the registry the preview's export menu reads.
    int Pdf = 0;
    TvekExportFilterCollection* Filters = vekExportFilters();
    for (int I = 0; I < Filters->Count(); ++I)
        if (auto* F = dynamic_cast<vekora::TvekPDFExport*>(Filters->GetExportFilterItem(I)->Filter)) {
            ++Pdf;
            EXPECT_EQ(F->FilterDescription(), "PDF file");
        }
    EXPECT_EQ(Pdf, 1);
    ASSERT_TRUE(Form.SelectSample(31));
    TvekReport* R = Form.Report();
    // A missing object and an object of another class both end as null here, so this checks the
    // name and the class together.
    EXPECT_NE(dynamic_cast<vekora::TvekGradientView*>(R->FindObject("Gradient6")), nullptr);
    auto* Box = dynamic_cast<vekora::TvekCheckBoxView*>(R->FindObject("CheckBox8"));
    ASSERT_NE(Box, nullptr);
    EXPECT_EQ(Box->FExpression, "1 > 2");
}

TEST_F(DemoMainWindow, HtmlFilterFollowsThePlainTextFilterInTheExportMenu) {
    TForm2 Form(vekDemoSamplesDir());
    QStringList Names;
    TvekExportFilterCollection* Filters = vekExportFilters();
    for (int I = 0; I < Filters->Count(); ++I) Names << Filters->GetExportFilterItem(I)->Filter->ClassName();
    // indexOf gives -1 when the filter is missing. The first ASSERT catches that, as Text + 1
    // would otherwise be 0 and compare the first filter; the second keeps the index inside the
    // list when the text filter comes last.
    const qsizetype Text = Names.indexOf(QStringLiteral("TvekSimpleTextExport"));
    ASSERT_GE(Text, 0) << Names.join(u',').toStdString();
    ASSERT_LT(Text + 1, Names.size());
    EXPECT_EQ(Names[Text + 1], u"TvekHTMLExport") << Names.join(u',').toStdString();
    EXPECT_EQ(Names.count(QStringLiteral("TvekHTMLExport")), 1);
    EXPECT_EQ(Filters->GetExportFilterItem(int(Text + 1))->Filter->FilterDescription(), u"HTML file");
}

TEST_F(DemoMainWindow, PreviewExportMenuOffersTheThirteenFiltersInOrder) {
    // The demo's thirteen filters in their order.
    const std::pair<const char*, const char*> Entries[] = {{"TvekSimpleTextExport", "Text file..."},
                                                           {"TvekHTMLExport", "HTML file..."},
                                                           {"TvekJPEGExport", "JPEG image..."},
                                                           {"TvekGIFExport", "Gif image..."},
                                                           {"TvekPNGExport", "PNG image..."},
                                                           {"TvekTIFFExport", "TIFF image..."},
                                                           {"TvekBMPExport", "BMP image..."},
                                                           {"TvekXMLExport", "Excel table (XML)..."},
                                                           {"TvekRTFExport", "RTF file..."},
                                                           {"TvekPDFExport", "PDF file..."},
                                                           {"TvekCSVExport", "CSV file..."},
                                                           {"TvekODTExport", "Open Document Text..."},
                                                           {"TvekODSExport", "Open Document Spreadsheet..."}};
    QStringList Expected;
    // Reads the registry anew on each call, so it can be used both while the form exists and after
    // it is gone.
    auto Registered = [](const char* ClassName) {
        int Count = 0;
        TvekExportFilterCollection* Filters = vekExportFilters();
        for (int I = 0; I < Filters->Count(); ++I)
            if (Filters->GetExportFilterItem(I)->Filter->ClassName() == QLatin1String(ClassName)) ++Count;
        return Count;
    };
    {
        // The form lives in this inner block so that it is destroyed before the final checks count
        // the registered filters again.
        TForm2 Form(vekDemoSamplesDir());
        for (const auto& [Class, Text] : Entries) {
            EXPECT_NE(GetClass(QLatin1String(Class)), nullptr) << Class;
            Expected << QLatin1String(Text);
        }
        ASSERT_TRUE(Form.SelectSample(4));
        // The form's fields hold the first eleven, each the filter of its place in the menu.
        const TvekCustomExportFilter* Kept[] = {Form.FTXTExport,     Form.FHTMLExport, Form.FJPEGExport,
                                                Form.FTvekGIFExport, Form.FPNGExport,  Form.FTIFFExport,
                                                Form.FBMPExport,     Form.FXMLExport,  Form.FRTFExport,
                                                Form.FPDFExport,     Form.FCSVExport};
        // Eleven filters held in fields plus the two OpenDocument ones. The ASSERT also keeps the
        // loop below from reading past the end of the registry.
        ASSERT_EQ(vekExportFilters()->Count(), 13);
        // Entries, Kept and the registry share one index: at 3, the GIF entry, FTvekGIFExport and
        // the fourth registered filter must agree.
        for (int I = 0; I < 11; ++I) {
            EXPECT_NE(Kept[I], nullptr) << Entries[I].first;
            EXPECT_EQ(vekExportFilters()->GetExportFilterItem(I)->Filter, Kept[I]) << Entries[I].first;
        }
        // These two are not in Kept, so they are counted by class name instead of compared by
        // pointer.
        EXPECT_EQ(Registered("TvekODTExport"), 1);
        EXPECT_EQ(Registered("TvekODSExport"), 1);
        // The menu of the window's Export button and the one of its context menu, read while it shows.
        QStringList Menu, Popup;
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            for (QWidget* W : QApplication::topLevelWidgets())
                if (auto* Preview = qobject_cast<TvekPreviewForm*>(W);
                    Preview != nullptr && Preview->isVisible()) {
                    // The texts are copied while the preview is open, since the comparison runs
                    // only after it has closed.
                    for (QAction* A : Preview->ExportMI->actions()) Menu << A->text();
                    for (QAction* A : Preview->ExportPopup->actions()) Popup << A->text();
                    // The lists are only appended to, so a second tick would leave 26 entries
                    // where 13 are expected.
                    Watch.stop();
                    Preview->close();
                }
        });
        Watch.start(20);
        Form.btnPreviewClick();
        Watch.stop();
        EXPECT_EQ(Menu, Expected) << Menu.join(u", ").toStdString();
        EXPECT_EQ(Popup, Expected) << Popup.join(u", ").toStdString();
    }
    // The form owns its filters, the two OpenDocument ones too.
    EXPECT_EQ(Registered("TvekODTExport"), 0);
    EXPECT_EQ(Registered("TvekODSExport"), 0);
}

namespace {

// Previews the selected sample and closes the preview once it is built; the prepared pages as saved.
QByteArray DemoPreviewBytes(TForm2& Form) {
    QTimer Watch;
    QObject::connect(&Watch, &QTimer::timeout, [&] {
        TvekReport* R = Form.Report();
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W != &Form && W->isVisible() && R->PreviewPages() != nullptr && !R->Engine()->Running &&
                R->PreviewPages()->Count() > 0) {
                W->close();
                Watch.stop();
            }
    });
    Watch.start(20);
    Form.btnPreviewClick();
    Watch.stop();
    TMemoryStream Stream;
    // The prepared pages are still held by the report after the preview window has closed. If
    // there are none, the result is an empty array, which the caller has to check for.
    if (Form.Report()->PreviewPages() != nullptr) Form.Report()->PreviewPages()->SaveToStream(&Stream);
    return Stream.Bytes();
}

} // namespace

// A design thrown away (a new report, closed without saving) is not what the sample shows next: the
// preview and the designer start from the sample's own template.
TEST_F(DemoMainWindow, PreviewAndDesignAfterADiscardedDesignShowTheSample) {
    TForm2 Form(vekDemoSamplesDir());
    ASSERT_TRUE(Form.SelectSample(1));
    // The reference, taken before any designer has touched the report. An empty result is refused,
    // or two failed previews would later compare as equal.
    const QByteArray Fresh = DemoPreviewBytes(Form);
    ASSERT_FALSE(Fresh.isEmpty());
    QStringList Titles;
    QStringList Pages;
    const auto Design = [&](bool Discard) {
        QTimer Watch;
        QObject::connect(&Watch, &QTimer::timeout, [&] {
            auto* Designer = dynamic_cast<TvekDesignerForm*>(QApplication::activeModalWidget());
            if (Designer == nullptr) return;
            Watch.stop();
            Titles << Designer->windowTitle();
            // Recorded before the discard, so both runs note the last page the designer opened
            // with, not the page of the new report.
            Pages << Designer->Report()->Pages(Designer->Report()->PagesCount() - 1)->Name();
            // Nothing changed since: closing asks nothing and keeps the new report.
            if (Discard) Designer->NewReportCmdExecute();
            Designer->close();
        });
        Watch.start(20);
        Form.btnDesignClick();
    };
    Design(true);
    // The report holds the thrown-away design now; the sample's buttons do not show it.
    EXPECT_TRUE(Form.Report()->FileName().isEmpty());
    // Comparing the saved bytes covers the whole prepared output. It relies on two builds of the
    // same sample saving identically.
    EXPECT_EQ(DemoPreviewBytes(Form), Fresh);
    Design(false);
    // A run in which no designer appeared adds no title, so this also guards the indexing below.
    ASSERT_EQ(Titles.size(), 2);
    EXPECT_EQ(Titles[0], "Vekora - 1.vk3");
    EXPECT_EQ(Titles[1], "Vekora - 1.vk3");
    // The same page name in both runs means the second designer opened the template's page again
    // and not the one from the discarded report.
    EXPECT_EQ(Pages[1], Pages[0]);
}
