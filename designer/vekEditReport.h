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
class QRadioButton;
class QTabWidget;

namespace vekora {

class TvekCustomDesigner;
class TvekReport;
class TStringList;

class TvekReportEditorForm : public TvekForm {
    Q_OBJECT
public:
    // TemplatePath is the folder whose templates the report may inherit from.
    TvekReportEditorForm(TvekCustomDesigner* Designer, const QString& TemplatePath,
                         const QString& TemplateExt);
    ~TvekReportEditorForm() override;

    void FormShow();
    void FillTemplatelist();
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
    QLabel *Created1L = nullptr, *Modified1L = nullptr, *InheritStateL = nullptr;
    QRadioButton *DontChangeRB = nullptr, *DetachRB = nullptr, *InheritRB = nullptr;
    QListWidget* InheritLV = nullptr;

private:
    TvekCustomDesigner* FDesigner;
    TvekReport* FReport;
    QString FTemplatePath;
    QString FTemplateExt;
};

} // namespace vekora
