#pragma once
// The cross-tab editor: which dataset feeds a cross-tab, the fields of its row, column and cell levels
// (dragged between lists), sort orders and cell functions, subtotals, the display switches and a look
// taken from a style sheet, with a sample of the table that follows every change. Changes go to the
// object at once; Cancel puts back the copy taken when the dialog was shown.

#include "core/platform/vekFMXControls.h"
#include "core/platform/vekForm.h"
#include "designer/vekCustomEditors.h"
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QMenu;
class QAction;
class QPushButton;
class QToolButton;

namespace vekora {

class TvekCustomCrossView;
class TvekStyleSheet;
class TStream;

class TvekCrossEditor : public TvekViewEditor {
    VEK_CLASS(TvekCrossEditor, TvekViewEditor)
public:
    using TvekViewEditor::TvekViewEditor;
    // True when the dialog closed with OK.
    bool Edit() override;
    bool HasEditor() override { return true; }
};

// "crossstyles.xml" in the folder of the settings file: the only place the editor writes its styles.
QString vekCrossStylesFileName();
// The style sheet the editor offers: the settings folder's file, else the one beside the program, else
// the built-in sheet. A file that cannot be read, or that holds no style, is reported and the built-in
// sheet used.
void vekLoadCrossStyles(TvekStyleSheet* Sheet);
void vekLoadBuiltinCrossStyles(TvekStyleSheet* Sheet);
// Reads a style sheet; false, with the reason in Error and Sheet empty, when it cannot be read or holds
// no style.
bool vekReadCrossStyles(TvekStyleSheet* Sheet, TStream* Stream, QString& Error);

// A level list of the editor: a list box that also tells of a drag entering and leaving it, and of a
// press.
class TvekCrossListBox : public TvekListBox {
public:
    using TvekListBox::TvekListBox;
    std::function<void(TvekCrossListBox* Sender, QWidget* Source)> OnDragEnter;
    std::function<void(TvekCrossListBox* Sender)> OnDragLeave;
    std::function<void(TvekCrossListBox* Sender)> OnMouseDown;

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragLeaveEvent(QDragLeaveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
};

class TvekCrossEditorForm : public TvekForm {
public:
    explicit TvekCrossEditorForm(QWidget* AOwner);
    ~TvekCrossEditorForm() override;

    // Takes the copy Cancel restores and fills the controls from the object.
    void FormShow();
    void DatasetCBClick(QObject* Sender);
    // Carries the lists into the object; with UpdateTexts the captions that List concerns are written
    // into the template memos (List nil: all of them).
    void ReflectChanges(QObject* List, bool UpdateTexts);
    void UpdateCheckBoxes(TvekListBox* List);
    // Whether a drag from Source may be dropped: only the four lists of this dialog, and not an empty
    // one.
    bool LBDragOver(QWidget* Source) const;
    // Moves or copies the selected item of Source as dropped at Point of Target.
    void LBDragDrop(TvekListBox* Target, QWidget* Source, QPoint Point);
    void RowsLBDragEnter(TvekListBox* Target, QWidget* Source);
    void RowsLBDragLeave(TvekListBox* Target);
    void LBClick(TvekListBox* List);
    void LBDblClick(TvekListBox* List);
    void LBMouseDown(TvekListBox* List);
    // The item's button: the sort menu of a row or column level, the function menu of a cell level.
    void LBButtonClick(TvekListBox* List, int ItemIndex);
    void LBCheckChange(TvekListBox* List, int ItemIndex);
    void SortMIClick(int Tag);
    void FuncMIClick(int Tag);
    void CBClick(QObject* Sender);
    // A level count typed into a dimension edit. Text that is not a whole number from 0 up changes
    // nothing: an empty edit silently (the user is typing), anything else with an error message.
    void DimensionsChange(QLineEdit* Edit);
    void SwapBClick();
    // Applies the style set Name; memos the object gains later in this dialog take it too.
    void StyleClick(const QString& Name);
    // Asks for a name and stores the object's look under it; the sheet is written to the settings folder.
    void SaveStyleMIClick();
    void CreateStyleMenu();
    // Runs Change (which sets level counts); the memos it adds take the chosen style or, before a
    // choice, the look of the memos of their kind.
    void ChangeLevels(const std::function<void()>& Change);
    // Closing with anything but OK puts back the object as it was shown.
    void FormClose();

    TvekCustomCrossView* FCross = nullptr;
    TvekListBox* FCurList = nullptr;
    std::unique_ptr<TvekStyleSheet> FStyleSheet;
    // The object as it was shown, put back by Cancel. Kept as the object's stored form and read back into
    // the object itself, so that its links to datasets resolve in its own report.
    QByteArray FTempCross;
    bool FUpdating = false;
    bool FItemAdded = false;
    // The style set last chosen in this dialog (empty before a choice).
    QString FChosenStyle;

    QGroupBox* DatasetL;
    QComboBox* DatasetCB;
    TvekCrossListBox* FieldsLB;
    QGroupBox* DimensionsL;
    QLineEdit* RowsE;
    QLineEdit* ColumnsE;
    QLineEdit* CellsE;
    QGroupBox* StructureL;
    TvekCrossListBox* ColumnsLB;
    TvekCrossListBox* RowsLB;
    TvekCrossListBox* CellsLB;
    QToolButton* SwapB;
    QGroupBox* OptionsL;
    TvekToolButton* StyleB;
    QWidget* PaintBox;
    QCheckBox* TitleCB;
    QCheckBox* CornerCB;
    QCheckBox* ColumnHeaderCB;
    QCheckBox* RowHeaderCB;
    QCheckBox* ColumnTotalCB;
    QCheckBox* RowTotalCB;
    QCheckBox* AutoSizeCB;
    QCheckBox* BorderCB;
    QCheckBox* DownAcrossCB;
    QCheckBox* RepeatCB;
    QCheckBox* PlainCB;
    QCheckBox* JoinCB;
    QPushButton* OkB;
    QPushButton* CancelB;
    QMenu* FuncPopup;
    QMenu* SortPopup;
    QMenu* StylePopup;
    QAction* SaveStyleMI;
    // The entries of SortPopup and FuncPopup, in Tag order.
    std::vector<QAction*> FSortMenuList;
    std::vector<QAction*> FFuncMenuList;

    // The twelve check boxes with the object's switch each stands for.
    std::vector<std::pair<QCheckBox*, bool*>> Switches() const;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    bool IsLevelList(QObject* List) const;
    void PaintSample(QPainter& Painter);
    friend class TvekCrossSample;
};

// Registers the editor for both cross-tab classes; once per run.
void vekRegisterCrossEditor();

} // namespace vekora
