/*
 * Runs the demo window: choosing a sample loads the template its number names into one shared
 * report, which the buttons then preview or design. The template is loaded on selection and again
 * before each preview or design. The window's tree, button and link handlers are called inside
 * vekGuard. At start the datasets are loaded before the window is built, and a screenshot run, if
 * asked for, drives the same window methods from timers once the event loop runs.
 */
#include "demo/vekDemoMain.h"

#include "core/designer/vekDsgnIntf.h"
#include "core/platform/vekForm.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekQtDialogs.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "demo/vekDemoData.h"
#include "engine/vekPageDrawing.h"
#include "export/pdf/vekExportPDF.h"
#include "export/vekExportCSV.h"
#include "export/vekExportHTML.h"
#include "export/vekExportImage.h"
#include "export/vekExportLibrary.h"
#include "export/vekExportRTF.h"
#include "export/vekExportText.h"
#include "export/vekExportXML.h"
#include "rtl/Conversions.h"
#include "rtl/Dialogs.h"
#include "script/runtime/tl_iinterpreter.h"
#include <QtCore/QDir>
#include <QtCore/QEvent>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>
#include <algorithm>
#include <type_traits>

namespace vekora {

namespace {
namespace vekDemoMainForm {

const char kHomePage[] = "https://example.org/vekora";
// Pixels the sample tree keeps free beside its longest name.
const int kTreeSlack = 8;

// The logo: a rounded square with the letter V.
QPixmap DemoLogo() {
    QPixmap Pix(50, 50);
    // A new pixmap has undefined content, so it is cleared first; otherwise the corners outside
    // the rounded square could show garbage.
    Pix.fill(Qt::transparent);
    QPainter P(&Pix);
    P.setRenderHint(QPainter::Antialiasing);
    QLinearGradient G(0, 0, 50, 50);
    G.setColorAt(0, QColor(0x2f, 0x6f, 0xb0));
    G.setColorAt(1, QColor(0x1f, 0x3a, 0x5f));
    P.setBrush(G);
    P.setPen(Qt::NoPen);
    P.drawRoundedRect(QRectF(1, 1, 48, 48), 9, 9);
    QFont F(QStringLiteral("DejaVu Sans"));
    F.setPixelSize(32);
    F.setBold(true);
    P.setFont(F);
    P.setPen(Qt::white);
    P.drawText(QRectF(0, 0, 50, 50), Qt::AlignCenter, QStringLiteral("V"));
    return Pix;
}

} // namespace vekDemoMainForm
} // namespace

using namespace vekDemoMainForm;

// Rows of one group must stay together, because the tree starts a new heading whenever the group
// text changes. Numbers must be unique, as SelectSample stops at the first match, and 0 is taken
// by the headings. "Charts" with 24 loads "24.vk3".
const std::vector<TvekDemoSample>& vekDemoSamples() {
    static const std::vector<TvekDemoSample> Samples = {
        {"Basic reports", "Simple list", 1},
        {"Basic reports", "Simple group", 2},
        {"Basic reports", "Nested group", 3},
        {"Basic reports", "Master-Detail-SubDetail", 4},
        {"Basic reports", "Master-Detail-Detail", 5},
        {"Basic reports", "Multi-column list", 6},
        {"Basic reports", "Multi-column band", 7},
        {"Basic reports", "Memos and pictures", 8},
        {"Basic reports", "Split bands", 9},
        {"Basic reports", "Subreports", 10},
        {"Basic reports", "Side-by-side subreports", 11},
        {"Basic reports", "Report with title page", 12},
        {"Basic reports", "Interactive report", 13},
        {"Basic reports", "Charts", 24},
        {"Cross Tabs", "No Rows", 61},
        {"Cross Tabs", "No columns", 62},
        {"Cross Tabs", "One row, one column", 63},
        {"Cross Tabs", "Two rows, one column", 65},
        {"Cross Tabs", "Two columns, one row", 66},
        {"Cross Tabs", "Two cell values", 67},
        {"Cross Tabs", "Highlight", 68},
        {"Cross Tabs", "Alternate column each row", 69},
        {"Cross Tabs", "Cross from non-DB data", 60},
        {"Cross Tabs", "Old-style cross tab", 70},
        {"Cross Tabs", "Calendar", 71},
        {"Cross Tabs", "Expressions in the cross", 73},
        {"Cross Tabs", "Objects inside the cross", 64},
        {"Cross Tabs", "Crosstab features", 101},
        {"Dialogs and script", "Hello Vekora", 41},
        {"Dialogs and script", "Ask for parameters", 42},
        {"Dialogs and script", "Controls and events", 43},
        {"Other features", "Rotation, fills and shapes", 31},
        {"Other features", "HTML tags", 32},
        {"Other features", "Keep group together", 33},
        {"Other features", "Preview outline", 34},
        {"Other features", "URLs, Anchors", 35},
        {"Other features", "Unicode", 36},
        {"Other features", "Endlesspage height", 93},
        {"Other features", "Endlesspage width and height", 94},
        {"Other features", "Drill-down groups", 97},
        {"Other features", "Drill-down nested groups", 98},
    };
    return Samples;
}

std::vector<TvekCustomExportFilter*> vekDemoCreateExportFilters(TComponent* Owner) {
    return vekora::vekCreateExportFilters(Owner);
}

TForm2::TForm2(const QString& AppDir, QWidget* Parent) : QWidget(Parent), FAppDir(AppDir) {
    // Template paths are made by plain concatenation: without the slash, folder "/opt/demo" and
    // sample 1 would give "/opt/demo1.vk3".
    if (!FAppDir.endsWith(u'/')) FAppDir += u'/';
    setWindowTitle(QStringLiteral("Vekora for Qt"));
    setProperty("Tag", 42);

    auto* ToolBar = new QFrame(this);
    ToolBar->setFixedHeight(67);
    ToolBar->setAutoFillBackground(true);
    ToolBar->setFrameShape(QFrame::StyledPanel);
    auto* Logo = new QLabel(ToolBar);
    Logo->setGeometry(8, 8, 50, 50);
    Logo->setPixmap(DemoLogo());
    Lb1 = new QLabel(QStringLiteral("Vekora for Qt"), ToolBar);
    QFont TitleFont(QStringLiteral("Tahoma"));
    TitleFont.setPointSizeF(14);
    TitleFont.setBold(true);
    Lb1->setFont(TitleFont);
    Lb1->setGeometry(64, 13, 480, 24);
    Label6 = new QLabel(QString::fromLatin1(kHomePage), ToolBar);
    QFont LinkFont(QStringLiteral("Arial"));
    LinkFont.setItalic(true);
    Label6->setFont(LinkFont);
    Label6->setCursor(Qt::PointingHandCursor);
    Label6->setGeometry(64, 37, 300, 18);
    // The label reacts to a click, not to a link: the address goes to the desktop's browser.
    Label6->setTextInteractionFlags(Qt::NoTextInteraction);
    // QLabel has no click signal, so the mouse release is caught in eventFilter.
    Label6->installEventFilter(this);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    TreeView1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Enter on a sample previews it, as a click on Preview does.
    TreeView1->installEventFilter(this);
    QTreeWidgetItem* Group = nullptr;
    // Counts headings and samples alike for the window height below; 4 headings and 41 samples
    // make 45.
    int Rows = 0;
    for (const TvekDemoSample& S : vekDemoSamples()) {
        if (Group == nullptr || Group->text(0) != S.Group) {
            Group = new QTreeWidgetItem(TreeView1, QStringList{S.Group});
            Group->setData(0, Qt::UserRole, 0);
            ++Rows;
        }
        auto* Item = new QTreeWidgetItem(Group, QStringList{S.Text});
        Item->setData(0, Qt::UserRole, S.Tag);
        ++Rows;
    }
    // The tree is as wide as its longest sample name needs, and the window grows with it.
    TreeView1->expandAll();
    // QTreeView makes sizeHintForColumn protected while QAbstractItemView has it public. The call
    // is virtual, so the tree's own version still runs. The tree is expanded first so that the
    // sample rows are measured too.
    auto* View = static_cast<QAbstractItemView*>(TreeView1);
    // With a column hint of 240, a frame of 1 and a scroll bar of 16, the width is 240 + 2 + 16 +
    // 8 = 266; shorter names fall back to 217.
    const int TreeWidth = std::max(217, View->sizeHintForColumn(0) + 2 * TreeView1->frameWidth() +
                                            TreeView1->verticalScrollBar()->sizeHint().width() + kTreeSlack);
    TreeView1->setMinimumWidth(TreeWidth);

    auto* Panel3 = new QFrame(this);
    Label2 = new QLabel(Panel3);
    Label2->setMinimumWidth(321);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Label2->setWordWrap(true);
    btnDesign = new QPushButton(QStringLiteral("&Design"), Panel3);
    btnPreview = new QPushButton(QStringLiteral("&Preview"), Panel3);
    auto* PanelLayout = new QVBoxLayout(Panel3);
    PanelLayout->setContentsMargins(16, 16, 13, 16);
    PanelLayout->addWidget(Label2, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch(1);
    Buttons->addWidget(btnDesign);
    Buttons->addWidget(btnPreview);
    PanelLayout->addLayout(Buttons);

    auto* Body = new QHBoxLayout;
    Body->setContentsMargins(0, 0, 0, 0);
    Body->setSpacing(0);
    Body->addWidget(TreeView1);
    Body->addWidget(Panel3, 1);
    auto* Layout = new QVBoxLayout(this);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(ToolBar);
    Layout->addLayout(Body, 1);

    // The window opens tall enough for every sample of the tree, as far as the screen allows; the user
    // may resize and maximise it.
    const int TreeHeight =
        Rows * std::max(1, View->sizeHintForRow(0)) + 2 * TreeView1->frameWidth() + kTreeSlack;
    // With 45 rows of 18 pixels and a frame of 1, the tree needs 810 + 2 + 8 = 820, and the tool
    // bar's 67 makes 887. A screen with 768 pixels available then limits this to 728.
    int Height = std::max(561, ToolBar->height() + TreeHeight);
    if (const QScreen* Screen = QGuiApplication::primaryScreen())
        Height = std::min(Height, Screen->availableGeometry().height() - 40);
    // The part beside the tree keeps 567 - 217 = 350 pixels, so a tree of 266 asks for a width of
    // 616. The layout's minimum height is applied last and wins over the screen limit.
    resize(std::max(567 - 217 + TreeWidth, sizeHint().width()), std::max(Height, minimumSizeHint().height()));

    // Connected before FormCreate runs, because that call selects the first sample and relies on
    // this signal to load its template.
    QObject::connect(TreeView1, &QTreeWidget::currentItemChanged, this,
                     [this] { vekora::vekGuard([this] { TreeView1Change(); }); });
    QObject::connect(btnPreview, &QPushButton::clicked, this,
                     [this] { vekora::vekGuard([this] { btnPreviewClick(); }); });
    QObject::connect(btnDesign, &QPushButton::clicked, this,
                     [this] { vekora::vekGuard([this] { btnDesignClick(); }); });
    FormCreate();
}

// Defined here because the header only declares TComponent, and unique_ptr needs the complete type
// to delete it.
TForm2::~TForm2() = default;

// Must run after the tree and Label2 exist and the signals are connected, since its last step sets
// off TreeView1Change. The report is created before that step because the handler uses it at once.
void TForm2::FormCreate() {
    FComponents = std::make_unique<TComponent>(nullptr);
    FReport = new TvekReport(FComponents.get());
    for (TvekCustomExportFilter* Filter : vekDemoCreateExportFilters(FComponents.get())) {
        // Stores the filter in a field only if its real type fits; otherwise dynamic_cast gives
        // null and the field is left alone. Field is a reference to a pointer, so the reference is
        // removed to name the cast's target type. A filter that fits no field still belongs to
        // FComponents.
        const auto Keep = [Filter](auto*& Field) {
            if (auto* Typed = dynamic_cast<std::remove_reference_t<decltype(Field)>>(Filter)) Field = Typed;
        };
        Keep(FTXTExport);
        Keep(FHTMLExport);
        Keep(FJPEGExport);
        Keep(FTvekGIFExport);
        Keep(FPNGExport);
        Keep(FTIFFExport);
        Keep(FBMPExport);
        Keep(FXMLExport);
        Keep(FRTFExport);
        Keep(FPDFExport);
        Keep(FCSVExport);
    }
    TreeView1->expandAll();
    QTreeWidgetItem* First = TreeView1->topLevelItem(0);
    // Changing the current item fires the connected signal, so the first sample is loaded before
    // the window is shown.
    if (First != nullptr && First->childCount() > 0) TreeView1->setCurrentItem(First->child(0));
}

void TForm2::TreeView1Change() {
    // A group asks for "0.vk3", which is absent: the report is left empty, and Preview and Design go on
    // working on it.
    LoadSelectedTemplate();
    // The description belongs to the loaded template, so it is read only after the load.
    Label2->setText(FReport->ReportOptions()->Description()->Text());
}

// The second spelling matters on file systems that tell upper from lower case: sample 7 tries
// "7.vk3", then "7.VK3". The script variable is set after either outcome and holds the folder with
// its trailing slash, so scripts can append a file name directly.
void TForm2::LoadSelectedTemplate() {
    const QString Base = FAppDir + QString::number(SelectedTag());
    if (!FReport->LoadFromFile(Base + QStringLiteral(".vk3")))
        FReport->LoadFromFile(Base + QStringLiteral(".VK3"));
    FReport->Script()->AddVariable(QStringLiteral("wPath"), QStringLiteral("String"), Variant(FAppDir));
}

void TForm2::btnPreviewClick() {
    // The sample as its file holds it: a design the user threw away is not what the sample shows.
    LoadSelectedTemplate();
    FReport->ShowReport(true);
}

void TForm2::btnDesignClick() {
    // Tested before loading, so without a designer the current report is left as it is.
    if (!DesignerFormClass) {
        ShowMessage(QStringLiteral("The report designer is not part of this build."));
        return;
    }
    LoadSelectedTemplate();
    FReport->DesignReport(true, false);
}

void TForm2::Label6Click() {
    // The preview's way to outside links: a computer without a browser says so.
    const QUrl Url(QString::fromLatin1(kHomePage));
    // The first call fetches the handler and the second runs it with the address; a false result
    // leads to the message.
    if (!vekOpenUrlHandler()(Url))
        vekErrorMsg(vekResFormat(QStringLiteral("clCantOpenURL"), {Variant(Url.toDisplayString())}));
}

// Returning true stops the event from reaching the widget, and whatever is not handled here goes
// on to the base class.
bool TForm2::eventFilter(QObject* Watched, QEvent* Event) {
    if (Watched == Label6 && Event->type() == QEvent::MouseButtonRelease) {
        vekora::vekGuard([this] { Label6Click(); });
        return true;
    }
    if (Watched == TreeView1 && Event->type() == QEvent::KeyPress) {
        const int Key = static_cast<QKeyEvent*>(Event)->key();
        // Covers both the main and the keypad Enter key. On a heading the tag is 0, so the key
        // passes on to the tree.
        if ((Key == Qt::Key_Return || Key == Qt::Key_Enter) && SelectedTag() != 0) {
            vekora::vekGuard([this] { btnPreviewClick(); });
            return true;
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

int TForm2::SelectedTag() const {
    QTreeWidgetItem* Item = TreeView1->currentItem();
    return Item != nullptr ? Item->data(0, Qt::UserRole).toInt() : 0;
}

// Moving to another item also loads its template through the tree's signal. An unknown number
// returns false and leaves the selection alone. For 62 the search passes all of "Basic reports"
// and stops at the second child of "Cross Tabs".
bool TForm2::SelectSample(int Tag) {
    for (int G = 0; G < TreeView1->topLevelItemCount(); ++G) {
        QTreeWidgetItem* Group = TreeView1->topLevelItem(G);
        if (Tag == 0) {
            TreeView1->setCurrentItem(Group);
            return true;
        }
        for (int I = 0; I < Group->childCount(); ++I)
            if (Group->child(I)->data(0, Qt::UserRole).toInt() == Tag) {
                TreeView1->setCurrentItem(Group->child(I));
                return true;
            }
    }
    return false;
}

namespace {
namespace vekDemoMainForm {

// Takes the pictures of one screenshot run; lives as long as the window.
class TShooter : public QObject {
public:
    // The window becomes the QObject parent, so the shooter and the timers bound to it end with
    // the window that FForm refers to.
    TShooter(TForm2& Form, const QString& Dir, const TvekDemoShotOptions& Options)
        : QObject(&Form), FForm(Form), FDir(Dir), FOptions(Options) {}

    // The timers are set before btnPreviewClick because that call does not return until the
    // preview closes; they fire inside its modal loop. The designer step follows the same pattern,
    // with its timer set before the designer is opened.
    void Start() {
        FForm.grab().save(FDir.filePath(QStringLiteral("demo-main.png")));
        // Dialog forms come up inside the build; they are pictured and answered as they show.
        auto* Watch = new QTimer(this);
        QObject::connect(Watch, &QTimer::timeout, this,
                         [this] { vekora::vekGuard([this] { AnswerForm(); }); });
        Watch->start(200);
        // The preview runs its own modal loop: it is pictured once its pages are built.
        QTimer::singleShot(2500, this, [this] { vekora::vekGuard([this] { PictureBuilt(); }); });
        vekora::vekGuard([this] { FForm.btnPreviewClick(); });
        // The polling timer keeps running, so this flag is what stops forms from being answered
        // during the designer step.
        FAnswering = false;
        // Then the designer on the first sample, pictured once it is shown; the run ends after it.
        QTimer::singleShot(1500, this, [this] { vekora::vekGuard([this] { PictureDesigner(); }); });
        FForm.SelectSample(1);
        vekora::vekGuard([this] { FForm.btnDesignClick(); });
    }

private:
    // The quit is scheduled whether or not a designer window was found, so a run without one is
    // ended too. The short delay lets the closed window's loop unwind first.
    void PictureDesigner() {
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W != &FForm && W->isVisible() && dynamic_cast<TvekCustomDesigner*>(W) != nullptr) {
                W->grab().save(FDir.filePath(QStringLiteral("demo-designer.png")));
                W->close();
            }
        QTimer::singleShot(300, qApp, &QCoreApplication::quit);
    }

    // Runs on each tick of the 200 ms timer and handles at most one form, the active modal one.
    // The object name marks a form as done, so one still visible at the next tick is not pictured
    // twice.
    void AnswerForm() {
        if (!FAnswering) return;
        auto* Form = qobject_cast<TvekForm*>(QApplication::activeModalWidget());
        if (Form == nullptr || !Form->isVisible() || Form->objectName() == QLatin1String("shot-done")) return;
        // Both windows are pictured by other methods, and answering them here would close them too
        // early. inherits compares class names as text, so the namespace must be part of the
        // string.
        if (Form->inherits("vekora::TvekPreviewForm") || Form->inherits("vekora::TvekPDFExportDialog"))
            return;
        // Every choice is tried in every list, and one that a list lacks is skipped. If a list
        // holds two of the choices, the later one stays selected.
        for (QComboBox* Box : Form->findChildren<QComboBox*>())
            for (const QString& Choice : FOptions.Choices)
                if (const int I = Box->findText(Choice); I >= 0) Box->setCurrentIndex(I);
        // The counter is raised before use, so the names start at demo-dialog-1.png. The picture
        // is taken before the result is set, while the form is still up.
        Form->grab().save(FDir.filePath(QStringLiteral("demo-dialog-%1.png").arg(++FDialogs)));
        Form->setObjectName(QStringLiteral("shot-done"));
        Form->SetModalResult(mrOk);
    }

    void PictureBuilt() {
        QWidget* Preview = nullptr;
        for (QWidget* W : QApplication::topLevelWidgets())
            if (W != &FForm && W->isVisible() && W->inherits("vekora::TvekPreviewForm")) Preview = W;
        // The first look comes after 2500 ms. The counter allows 19 more, 500 ms apart, so the
        // last one is about 12 seconds after the start.
        if (Preview == nullptr) {
            // Still building (or a dialog form still up): look again shortly.
            if (++FWaits < 20)
                QTimer::singleShot(500, this, [this] { vekora::vekGuard([this] { PictureBuilt(); }); });
            return;
        }
        Preview->grab().save(FDir.filePath(QStringLiteral("demo-preview.png")));
        // Has to come before the preview is closed: closing ends the preview's loop and lets Start
        // go on to the designer.
        if (FOptions.PdfDialog) PicturePdfDialog();
        Preview->close();
    }

    void PicturePdfDialog() {
        TvekCustomExportFilter* Pdf = nullptr;
        for (int I = 0; I < vekExportFilters()->Count(); ++I) {
            TvekCustomExportFilter* F = vekExportFilters()->GetExportFilterItem(I)->Filter;
            if (F->ClassName() == QLatin1String("TvekPDFExport")) Pdf = F;
        }
        if (Pdf == nullptr) return;
        // Set before ShowModal, which blocks until the dialog ends, so this code runs inside the
        // dialog's own loop.
        QTimer::singleShot(500, this, [this] {
            auto* Dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (Dialog == nullptr) return;
            auto* Tabs = Dialog->findChild<QTabWidget*>();
            for (int T = 0; Tabs != nullptr && T < Tabs->count(); ++T) {
                Tabs->setCurrentIndex(T);
                // Lets the newly selected tab paint itself; the screen grab below would otherwise
                // catch the old one.
                QApplication::processEvents();
                // The whole window with its frame, as the window manager shows it.
                const QRect Frame = Dialog->frameGeometry();
                QPixmap Shot =
                    Dialog->screen()->grabWindow(0, Frame.x(), Frame.y(), Frame.width(), Frame.height());
                // Some platforms do not allow grabbing the screen and return a null pixmap; the
                // widget then draws itself, without the window frame.
                if (Shot.isNull()) Shot = Dialog->grab();
                Shot.save(FDir.filePath(QStringLiteral("demo-pdf-dialog-%1.png").arg(T + 1)));
            }
            // Reached also when the dialog has no tabs, so ShowModal returns in that case as well.
            Dialog->reject();
        });
        Pdf->Report = FForm.Report();
        Pdf->ShowModal();
    }

    TForm2& FForm;
    QDir FDir;
    TvekDemoShotOptions FOptions;
    int FDialogs = 0;
    int FWaits = 0;
    bool FAnswering = true; // dialog forms are answered while the sample is previewed
};

} // namespace vekDemoMainForm
} // namespace

// The folder is created first because QPixmap::save does not make missing folders. A sample number
// of 0 or less keeps the window's own selection. The 700 ms delay gives the event loop time to
// show the window before it is pictured.
void vekDemoScreenshots(TForm2& Form, const QString& Dir, const TvekDemoShotOptions& Options) {
    QDir().mkpath(Dir);
    if (Options.Sample > 0) Form.SelectSample(Options.Sample);
    auto* Shooter = new TShooter(Form, Dir, Options);
    QTimer::singleShot(700, Shooter, [Shooter] { Shooter->Start(); });
}

// Format settings and the dialog service are set up first, since the data load and its error
// message come right after.
int vekDemoRun(QApplication& App) {
    InitFormatSettings();
    vekInstallQtDialogService();
    const QString AppDir = QCoreApplication::applicationDirPath();
    QStringList Errors;
    // Data is not read again, but it must live as long as the window: it keeps the datasets
    // registered. Being declared before Form, it is destroyed after it, so the report goes before
    // its data.
    auto Data = vekDemoRegisterTables(QDir(AppDir).filePath(QStringLiteral("Data")), Errors);
    if (!Errors.isEmpty())
        MessageDlg(QStringLiteral("Some sample tables could not be loaded:\n") + Errors.join(u'\n'),
                   mtWarning, TMsgDlgButtons(mbOK), 0);
    TForm2 Form(AppDir);
    Form.show();
    const QStringList Args = App.arguments();
    const qsizetype Shot = Args.indexOf(QStringLiteral("--screenshot"));
    // Index 0 is the program itself and -1 means the option is absent, so only a positive index
    // counts. The option also needs a folder after it, or the program starts normally.
    if (Shot > 0 && Shot + 1 < Args.size()) {
        TvekDemoShotOptions Options;
        // An option with a value moves the index past that value. In "--screenshot out --sample 61
        // --pdf-dialog", the first two words match nothing here, 61 is stored and skipped, and the
        // last word sets the flag. A sample that is not a number becomes 0, which keeps the
        // default selection.
        for (qsizetype I = 1; I < Args.size(); ++I) {
            if (Args[I] == QLatin1String("--sample") && I + 1 < Args.size())
                Options.Sample = Args[++I].toInt();
            else if (Args[I] == QLatin1String("--choose") && I + 1 < Args.size())
                Options.Choices << Args[++I];
            else if (Args[I] == QLatin1String("--pdf-dialog"))
                Options.PdfDialog = true;
        }
        vekDemoScreenshots(Form, Args[Shot + 1], Options);
    }
    return App.exec();
}

} // namespace vekora
