#pragma once
// The controls of a report's dialog pages: label, edit, memo, button, check box, radio button, list box,
// combo box, panel, group box, date edit, image, bevel and bit button. Each wraps one Qt widget; its
// published properties read and write that widget (or hold a fixed value where the widget has no such
// setting), and edits, memos, check and radio boxes, combo boxes and date edits run the script routine
// named in OnChange while the dialog is shown.

#include "core/objects/vekDialogControls.h"
#include "rtl/Bitmap.h"
#include "rtl/StringList.h"
#include <functional>
#include <memory>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QCheckBox;
class QRadioButton;
class QListWidget;
class QComboBox;
class QFrame;
class QGroupBox;
class QDateEdit;

namespace vekora {

class TvekToolButton;

// A label's text alignment, under the names templates store.
enum class TvekLabelAlign { taCenter, taLeading, taTrailing };
inline const TTypeInfo* VekEnumTypeInfo(TvekLabelAlign*) {
    static const TTypeInfo* Info =
        MakeEnumTypeInfo(QStringLiteral("TTextAlign"), QStringLiteral("taCenter, taLeading, taTrailing"));
    return Info;
}

// A panel's caption alignment, under the names templates store.
enum class TvekPanelAlign { taLeftJustify, taRightJustify, taCenter };
inline const TTypeInfo* VekEnumTypeInfo(TvekPanelAlign*) {
    static const TTypeInfo* Info = MakeEnumTypeInfo(
        QStringLiteral("TAlignment"), QStringLiteral("taLeftJustify, taRightJustify, taCenter"));
    return Info;
}

// The lines of a list widget seen as a string list: every change goes straight into the widget.
class TvekWidgetStrings : public TStrings {
    VEK_CLASS(TvekWidgetStrings, TStrings)
public:
    struct TAccess {
        std::function<int()> Count;
        std::function<QString(int)> Get;
        std::function<void(int, const QString&)> Put;
        std::function<void(int, const QString&)> Insert;
        std::function<void(int)> Delete;
        std::function<void()> Clear;
    };
    explicit TvekWidgetStrings(TAccess AAccess = {}) : FAccess(std::move(AAccess)) {}
    QString Get(int Index) const override;
    int GetCount() const override;
    void Put(int Index, const QString& S) override;
    void Insert(int Index, const QString& S) override;
    void Delete(int Index) override;
    void Clear() override;

private:
    void Check(int Index, int Extra) const;
    TAccess FAccess;
};

// A control whose widget tells of changes: runs the routine named in OnChange when the control belongs
// to a report, unless the report is reading its template.
class TvekChangeControl : public TvekDialogControl {
    VEK_CLASS(TvekChangeControl, TvekDialogControl)
public:
    using TvekDialogControl::TvekDialogControl;
    void DoOnChange();
    TvekNotifyEvent FOnChange;
};

class TvekLabelControl : public TvekDialogControl {
    VEK_CLASS(TvekLabelControl, TvekDialogControl)
public:
    explicit TvekLabelControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    void Draw(TCanvas* Canvas, long double ScaleX, long double ScaleY, long double OffsetX,
              long double OffsetY) override;
    void BeforeStartReport() override;

    TvekLabelAlign Alignment() const;
    void SetAlignment(TvekLabelAlign Value);
    // With auto-size on, the label takes the size its text needs whenever the text, the font or the
    // wrapping changes.
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool Value);
    QString LabelCaption() const { return Caption(); }
    void SetLabelCaption(const QString& Value);
    bool WordWrap() const;
    void SetWordWrap(bool Value);
    void FontChanged(TObject* Sender) override;
    QLabel* FLabel;

private:
    void AutoFit();
    void FitLabel();
    bool FAutoSize = true;
};

class TvekCustomEditControl : public TvekChangeControl {
    VEK_CLASS(TvekCustomEditControl, TvekChangeControl)
public:
    // Takes the line edit made by the concrete class.
    TvekCustomEditControl(TComponent* AOwner, QLineEdit* AEdit);

    int MaxLength() const;
    void SetMaxLength(int Value);
    // #0 shows the text; any other character hides it as a password.
    QChar PasswordChar() const { return FPasswordChar; }
    void SetPasswordChar(QChar Value);
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    QString Text() const;
    void SetText(const QString& Value);
    QLineEdit* FCustomEdit;

private:
    QChar FPasswordChar;
};

class TvekEditControl : public TvekCustomEditControl {
    VEK_CLASS(TvekEditControl, TvekCustomEditControl)
public:
    explicit TvekEditControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    QLineEdit* FEdit;
};

class TvekMemoControl : public TvekChangeControl {
    VEK_CLASS(TvekMemoControl, TvekChangeControl)
public:
    explicit TvekMemoControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    TStrings* Lines() const { return FLines.get(); }
    void SetLines(TStrings* Value) { FLines->Assign(Value); }
    // 0 for no limit.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int Value);
    bool ReadOnly() const;
    void SetReadOnly(bool Value);
    bool ShowScrollBars() const;
    void SetShowScrollBars(bool Value);
    bool WordWrap() const;
    void SetWordWrap(bool Value);
    QPlainTextEdit* FMemo;

private:
    void KeepMaxLength();
    std::unique_ptr<TvekWidgetStrings> FLines;
    int FMaxLength = 0;
    bool FTrimming = false;
};

class TvekButtonControl : public TvekDialogControl {
    VEK_CLASS(TvekButtonControl, TvekDialogControl)
public:
    explicit TvekButtonControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;

    // Escape clicks a cancel button, Enter the default one.
    bool Cancel() const;
    void SetCancel(bool Value);
    bool Default() const;
    void SetDefault(bool Value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    // Kept for templates; a Qt push button does not wrap its caption.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    QPushButton* FButton;

private:
    int FModalResult = 0;
    bool FWordWrap = false;
};

// A check box or radio button: a two-state button with a caption.
class TvekCustomCheckControl : public TvekChangeControl {
    VEK_CLASS(TvekCustomCheckControl, TvekChangeControl)
public:
    TvekCustomCheckControl(TComponent* AOwner, QAbstractButton* AButton, double AWidth);
    // The published properties; the radio button adds a double click to the events.
    static void DeclareCheckProperties(TPropertyBuilder& P, bool DblClick);
    bool Checked() const;
    void SetChecked(bool Value);
    // Kept for templates; Qt's buttons do not wrap their caption.
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }

private:
    QAbstractButton* FButtonWidget;
    bool FWordWrap = false;
};

class TvekCheckBoxControl : public TvekCustomCheckControl {
    VEK_CLASS(TvekCheckBoxControl, TvekCustomCheckControl)
public:
    explicit TvekCheckBoxControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P) { DeclareCheckProperties(P, false); }
    QString GetDescription() override;
    QCheckBox* FCheckBox;
};

class TvekRadioButtonControl : public TvekCustomCheckControl {
    VEK_CLASS(TvekRadioButtonControl, TvekCustomCheckControl)
public:
    explicit TvekRadioButtonControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P) { DeclareCheckProperties(P, true); }
    QString GetDescription() override;
    QRadioButton* FRadioButton;
};

class TvekListBoxControl : public TvekDialogControl {
    VEK_CLASS(TvekListBoxControl, TvekDialogControl)
public:
    explicit TvekListBoxControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    // -1 for no selection; an index outside the list selects nothing.
    int ItemIndex() const;
    void SetItemIndex(int Value);
    QListWidget* FListBox;

private:
    std::unique_ptr<TvekWidgetStrings> FItems;
};

class TvekComboBoxControl : public TvekChangeControl {
    VEK_CLASS(TvekComboBoxControl, TvekChangeControl)
public:
    explicit TvekComboBoxControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    TStrings* Items() const { return FItems.get(); }
    void SetItems(TStrings* Value) { FItems->Assign(Value); }
    // The items, one a line; writing replaces them by the lines given.
    QString Text() const;
    void SetText(const QString& Value);
    int ItemIndex() const;
    void SetItemIndex(int Value);
    QComboBox* FComboBox;

private:
    std::unique_ptr<TvekWidgetStrings> FItems;
};

class TvekPanelControl : public TvekDialogControl {
    VEK_CLASS(TvekPanelControl, TvekDialogControl)
public:
    explicit TvekPanelControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    // The Qt panel has neither a caption alignment nor a bevel width: fixed values, writes ignored.
    TvekPanelAlign Alignment() const { return TvekPanelAlign::taRightJustify; }
    void SetAlignment(TvekPanelAlign) {}
    int BevelWidth() const { return 0; }
    void SetBevelWidth(int) {}
    QFrame* FPanel;
};

class TvekGroupBoxControl : public TvekDialogControl {
    VEK_CLASS(TvekGroupBoxControl, TvekDialogControl)
public:
    explicit TvekGroupBoxControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    QGroupBox* FGroupBox;
};

class TvekDateEditControl : public TvekChangeControl {
    VEK_CLASS(TvekDateEditControl, TvekChangeControl)
public:
    explicit TvekDateEditControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    TDateTime Date() const;
    void SetDate(TDateTime Value);
    // The control keeps no time of day: the current moment, writes ignored.
    TDateTime Time() const;
    void SetTime(TDateTime) {}
    QDateEdit* FDateEdit;
    bool FWeekNumbers = false;
};

class TvekImageControl : public TvekDialogControl {
    VEK_CLASS(TvekImageControl, TvekDialogControl)
public:
    explicit TvekImageControl(TComponent* AOwner);
    ~TvekImageControl() override;
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    // The image always shows its picture at its own size: fixed False, writes ignored.
    bool AutoSize() const { return false; }
    void SetAutoSize(bool) {}
    bool Center() const { return false; }
    void SetCenter(bool) {}
    bool Stretch() const { return false; }
    void SetStretch(bool) {}
    TBitmap* Picture() const { return FPicture.get(); }
    void SetPicture(TBitmap* Value) { FPicture->Assign(Value); }
    QLabel* FImage;

private:
    std::unique_ptr<TBitmap> FPicture;
};

class TvekBevelControl : public TvekDialogControl {
    VEK_CLASS(TvekBevelControl, TvekDialogControl)
public:
    explicit TvekBevelControl(TComponent* AOwner);
    QString GetDescription() override;
    QFrame* FBevel;
};

class TvekBitBtnControl : public TvekDialogControl {
    VEK_CLASS(TvekBitBtnControl, TvekDialogControl)
public:
    explicit TvekBitBtnControl(TComponent* AOwner);
    static void DeclareProperties(TPropertyBuilder& P);
    QString GetDescription() override;
    // The tool button's own glyph; writes ignored.
    TBitmap* Glyph() const;
    void SetGlyph(TBitmap*) {}
    // The tool button lays its glyph out itself: fixed 0, writes ignored.
    int Margin() const { return 0; }
    void SetMargin(int) {}
    int NumGlyphs() const { return 0; }
    void SetNumGlyphs(int) {}
    int Spacing() const { return 0; }
    void SetSpacing(int) {}
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int Value) { FModalResult = Value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool Value) { FWordWrap = Value; }
    TvekToolButton* FBitBtn;

private:
    std::unique_ptr<TBitmap> FGlyph;
    int FModalResult = 0;
    bool FWordWrap = false;
};

// Lets applications refer to the dialog-controls module.
class TvekDialogControls : public TComponent {
    VEK_CLASS(TvekDialogControls, TComponent)
public:
    explicit TvekDialogControls(TComponent* AOwner) : TComponent(AOwner) {}
};

} // namespace vekora
