#pragma once
// The report settings dialog: printer, copies, passes, password, the descriptive data and the
// inheritance of the report from a template.

#include "core/platform/vekForm.h"
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace vekora {

class TvekCustomDesigner;
class TvekReport;
class TStringList;
class TBitmap;

class TvekReportEditorForm : public TvekForm {
    Q_OBJECT
public:
    // TemplatePath is the folder whose templates the report may inherit from.
    TvekReportEditorForm(TvekCustomDesigner* Designer, const QString& TemplatePath,
                         const QString& TemplateExt);
    ~TvekReportEditorForm() override;

    void FormShow();
    // The templates the designer offers (its folder's, or what its settings component's event gives).
    void FillTemplatelist();
    // Lets the user pick a file in the templates folder; its folder becomes the designer's.
    void BrowseBClick();
    // Edits the report picture in the picture editor; OK there shows the new picture.
    void PictureBClick();
    // The picture the dialog shows, given to the report on OK.
    TBitmap* Picture() const { return FPicture.get(); }
    const QString& TemplatePath() const { return FTemplatePath; }
    // Checks every field, then applies them all; raises (changing nothing) when a field is wrong.
    void Apply();
    // What ShowModal calls on OK: Apply, reporting a refusal; false keeps the dialog open.
    bool OkBClick();

    QTabWidget* PageControl = nullptr;
    QCheckBox *DoublePassCB = nullptr, *PrintIfEmptyCB = nullptr, *CollateCB = nullptr;
    QLineEdit *PasswordE = nullptr, *CopiesE = nullptr;
    QListWidget* PrintersLB = nullptr;
    QLineEdit *NameE = nullptr, *AuthorE = nullptr, *MajorE = nullptr, *MinorE = nullptr, *ReleaseE = nullptr,
              *BuildE = nullptr, *PathE = nullptr;
    QPlainTextEdit* DescriptionE = nullptr;
    QLabel *PictureL = nullptr, *PictureImg = nullptr;
    QPushButton *PictureB = nullptr, *BrowseB = nullptr;
    QLabel *Created1L = nullptr, *Modified1L = nullptr, *InheritStateL = nullptr;
    QRadioButton *DontChangeRB = nullptr, *DetachRB = nullptr, *InheritRB = nullptr;
    QListWidget* InheritLV = nullptr;

private:
    void UpdatePictureImg();

    TvekCustomDesigner* FDesigner;
    TvekReport* FReport;
    QString FTemplatePath;
    QString FTemplateExt;
    std::unique_ptr<TBitmap> FPicture;
};

} // namespace vekora
