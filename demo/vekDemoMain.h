#pragma once
// The demo's main window: a tree of sample reports in four groups, the description of the selected
// sample, and the Preview and Design buttons. A sample's number names its template beside the program
// ("<number>.vk3", else "<number>.VK3"); selecting it loads the template and gives the report's script
// the variable "wPath" with the program's folder.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtWidgets/QWidget>
#include <memory>
#include <vector>

class QApplication;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vekora {

class TComponent;
class TDataModule3;
class TvekBMPExport;
class TvekCSVExport;
class TvekCustomExportFilter;
class TvekGIFExport;
class TvekHTMLExport;
class TvekJPEGExport;
class TvekPDFExport;
class TvekPNGExport;
class TvekReport;
class TvekRTFExport;
class TvekSimpleTextExport;
class TvekTIFFExport;
class TvekXMLExport;

// One item of the sample tree: a group (Tag 0) or a sample with its number.
struct TvekDemoSample {
    QString Group;
    QString Text;
    int Tag;
};
// The samples in the tree's order.
const std::vector<TvekDemoSample>& vekDemoSamples();

class TForm2 : public QWidget {
public:
    // AppDir is the folder of the templates, with or without a trailing separator.
    explicit TForm2(const QString& AppDir, QWidget* Parent = nullptr);
    ~TForm2() override;

    TvekReport* Report() const { return FReport; }
    const QString& AppDir() const { return FAppDir; }
    // Selects the tree item of a sample number (the first group item for 0); false when none has it.
    bool SelectSample(int Tag);
    // The Tag of the selected item, 0 for a group or no selection.
    int SelectedTag() const;

    void FormCreate();
    void TreeView1Change();
    void btnPreviewClick();
    void btnDesignClick();
    void Label6Click();

    QTreeWidget* TreeView1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* btnDesign = nullptr;
    QPushButton* btnPreview = nullptr;
    QLabel* Lb1 = nullptr;
    QLabel* Label6 = nullptr;

    // The filters the form made, owned with the report (the two OpenDocument ones are kept by none).
    TvekSimpleTextExport* FTXTExport = nullptr;
    TvekHTMLExport* FHTMLExport = nullptr;
    TvekJPEGExport* FJPEGExport = nullptr;
    TvekGIFExport* FTvekGIFExport = nullptr;
    TvekPNGExport* FPNGExport = nullptr;
    TvekTIFFExport* FTIFFExport = nullptr;
    TvekBMPExport* FBMPExport = nullptr;
    TvekXMLExport* FXMLExport = nullptr;
    TvekRTFExport* FRTFExport = nullptr;
    TvekPDFExport* FPDFExport = nullptr;
    TvekCSVExport* FCSVExport = nullptr;

protected:
    // Clicks on the link label.
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // Loads the selected sample's template from its file and gives its script "wPath".
    void LoadSelectedTemplate();
    QString FAppDir;
    // Owns the report and the export filters, as the form does.
    std::unique_ptr<TComponent> FComponents;
    TvekReport* FReport = nullptr;
};

// The export filters the preview offers, in the order of its export menu; each registers itself when
// created and is owned by Owner. A filter whose class is not registered is left out.
std::vector<TvekCustomExportFilter*> vekDemoCreateExportFilters(TComponent* Owner);

// What the pictures show beyond the window and the selected sample's preview.
struct TvekDemoShotOptions {
    int Sample = 0;         // the sample selected first (0: the one the window selects)
    QStringList Choices{};  // items chosen in the drop-down lists of the sample's dialog forms
    bool PdfDialog = false; // the PDF export dialog of the preview, each of its tabs
};

// Saves pictures into Dir once the window shows, then ends the program: the window ("demo-main.png"),
// each dialog form of the sample as it shows, answered with OK after the choices ("demo-dialog-N.png"),
// the preview of the built sample ("demo-preview.png"), when asked the PDF export dialog's tabs
// ("demo-pdf-dialog-N.png"), and the designer on the first sample ("demo-designer.png").
void vekDemoScreenshots(TForm2& Form, const QString& Dir, const TvekDemoShotOptions& Options = {});

// The program: loads the data from <program folder>/Data (reporting tables that fail), shows the main
// window and runs the event loop. "--screenshot DIR" takes the pictures of vekDemoScreenshots, with
// "--sample N", "--choose ITEM" (again for more) and "--pdf-dialog".
int vekDemoRun(QApplication& App);

} // namespace vekora
