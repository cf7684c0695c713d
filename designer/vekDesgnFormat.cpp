// The designer's formatting tools: the zoom box, the text and frame tool bars, the rotation and
// dot-matrix menus, the colour and line-style selectors, the font and highlight dialogs and the grid
// switches.

#include "core/objects/vekDMPClass.h"
#include "core/objects/vekDialogControls.h"
#include "core/objects/vekFrames.h"
#include "core/objects/vekMemoView.h"
#include "core/objects/vekPages.h"
#include "core/objects/vekViews.h"
#include "core/platform/vekFontForm.h"
#include "core/platform/vekGuard.h"
#include "core/platform/vekRes.h"
#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "core/report/vekStyles.h"
#include "designer/vekDesgn.h"
#include "designer/vekDesgnCtrls.h"
#include "designer/vekDesgnWorkspace1.h"
#include "designer/vekEditHighlight.h"
#include "rtl/Conversions.h"
#include "rtl/StringList.h"
#include <QtCore/QRegularExpression>
#include <QtGui/QAction>
#include <QtGui/QRegularExpressionValidator>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolBar>
#include <cmath>

namespace vekora {

namespace {

// The commands and the Tag that tells them apart in ToolButtonClick.
enum : int {
    tgFontName = 0,
    tgFontSize = 1,
    tgBold = 2,
    tgUnderline = 4,
    tgFontColor = 5,
    tgAlignLeft = 7,
    tgAlignBlock = 10,
    tgAlignTop = 11,
    tgAlignBottom = 13,
    tgFrameTop = 20,
    tgFrameRight = 23,
    tgFrameAll = 24,
    tgFrameNo = 25,
    tgFillColor = 26,
    tgFrameColor = 27,
    tgFrameStyle = 28,
    tgFrameWidth = 29,
    tgRotation = 30,
    tgShadow = 32,
    tgStyle = 33,
    tgDMPFirst = 34,
    tgDMPLast = 42,
    tgFontDialog = 43
};

// Buttons and menu entries that run ToolButtonClick, with their Tag.
const std::pair<const char*, int> ToolButtons[] = {{"BoldB", 2},
                                                   {"ItalicB", 3},
                                                   {"UnderlineB", 4},
                                                   {"TextAlignLeftB", 7},
                                                   {"TextAlignCenterB", 8},
                                                   {"TextAlignRightB", 9},
                                                   {"TextAlignBlockB", 10},
                                                   {"TextAlignTopB", 11},
                                                   {"TextAlignMiddleB", 12},
                                                   {"TextAlignBottomB", 13},
                                                   {"FrameTopB", 20},
                                                   {"FrameBottomB", 21},
                                                   {"FrameLeftB", 22},
                                                   {"FrameRightB", 23},
                                                   {"FrameAllB", 24},
                                                   {"FrameNoB", 25},
                                                   {"ShadowB", 32},
                                                   {"R0MI", 30},
                                                   {"R45MI", 30},
                                                   {"R90MI", 30},
                                                   {"R180MI", 30},
                                                   {"R270MI", 30},
                                                   {"BoldMI", 34},
                                                   {"ItalicMI", 35},
                                                   {"UnderlineMI", 36},
                                                   {"SuperScriptMI", 37},
                                                   {"SubScriptMI", 38},
                                                   {"CondensedMI", 39},
                                                   {"WideMI", 40},
                                                   {"N12cpiMI", 41},
                                                   {"N15cpiMI", 42}};

// The pressed button (or checked entry) whose state a Tag applies.
const char* StateButton(int Tag) {
    static const char* const Names[] = {"BoldB", "ItalicB", "UnderlineB"};
    static const char* const Frames[] = {"FrameTopB", "FrameBottomB", "FrameLeftB", "FrameRightB"};
    static const char* const DMP[] = {"BoldMI",        "ItalicMI",    "UnderlineMI",
                                      "SuperScriptMI", "SubScriptMI", "CondensedMI",
                                      "WideMI",        "N12cpiMI",    "N15cpiMI"};
    if (Tag >= tgBold && Tag <= tgUnderline) return Names[Tag - tgBold];
    if (Tag >= tgFrameTop && Tag <= tgFrameRight) return Frames[Tag - tgFrameTop];
    if (Tag == tgShadow) return "ShadowB";
    if (Tag >= tgDMPFirst && Tag <= tgDMPLast) return DMP[Tag - tgDMPFirst];
    return nullptr;
}

int SenderTag(QObject* Sender) {
    if (auto* Selector = dynamic_cast<TvekCustomSelector*>(Sender)) return Selector->Tag;
    const QVariant Tag = Sender != nullptr ? Sender->property("Tag") : QVariant();
    return Tag.isValid() ? Tag.toInt() : -1;
}

// The frame a command edits: a view's or a report page's; other objects have none.
TvekFrame* FrameOf(TvekComponent* C) {
    if (auto* V = dynamic_cast<TvekView*>(C)) return V->Frame();
    if (auto* P = dynamic_cast<TvekReportPage*>(C)) return P->Frame();
    return nullptr;
}

// Adds or removes Style in the dot-matrix style of the three kinds that carry one.
template <class T> bool SetDMPStyleOf(TvekComponent* C, TvekDMPFontStyle Style, bool Include) {
    auto* O = dynamic_cast<T*>(C);
    if (O == nullptr) return false;
    TvekDMPFontStyles S = O->FontStyle();
    if (Include)
        S.Include(Style);
    else
        S.Exclude(Style);
    O->SetFontStyle(S);
    return true;
}

void SetDMPFontStyle(TvekComponent* C, TvekDMPFontStyle Style, bool Include) {
    SetDMPStyleOf<TvekDMPMemoView>(C, Style, Include) || SetDMPStyleOf<TvekDMPLineView>(C, Style, Include) ||
        SetDMPStyleOf<TvekDMPPage>(C, Style, Include);
}

bool Modifiable(const TvekComponent* C) {
    return !C->Restrictions().Contains(rfDontModify);
}

// Whether the commands that change font or frame take the text object out of its style.
bool DropsStyle(int Tag) {
    return (Tag >= tgFontName && Tag <= tgFontColor) || (Tag >= tgFrameTop && Tag <= tgFrameWidth) ||
           Tag == tgShadow;
}

} // namespace

void TvekDesignerForm::BuildFormatCommands() {
    FBuilt.insert(QStringLiteral("ScaleCB"), true);
    FScaleCB->setEnabled(true);
    // Typed zooms are taken on Return (the key table); they never join the list.
    FScaleCB->setInsertPolicy(QComboBox::NoInsert);
    connect(FScaleCB, &QComboBox::activated, this,
            [this](int Index) { vekGuard([&] { ScaleCBClick(Index); }); });

    const auto Built = [this](const QString& Name) { FBuilt.insert(Name, true); };
    for (const auto& [Name, Tag] : ToolButtons) {
        QAction* A = Action(QLatin1String(Name));
        if (A == nullptr) continue;
        A->setProperty("Tag", Tag);
        Built(QLatin1String(Name));
        A->setEnabled(true);
        // Triggered, not toggled: the tool bars' update sets the pressed states and must not apply them.
        connect(A, &QAction::triggered, this, [this, A] { vekGuard([&] { ToolButtonClick(A); }); });
    }

    const std::pair<QComboBox*, int> Boxes[] = {{FFontNameCB, tgFontName},
                                                {FFontSizeCB, tgFontSize},
                                                {FFrameWidthCB, tgFrameWidth},
                                                {FStyleCB, tgStyle}};
    for (const auto& [Box, Tag] : Boxes) {
        Box->setProperty("Tag", Tag);
        Built(Box->objectName());
        if (Box != FStyleCB) {
            Box->setEditable(true);
            Box->setInsertPolicy(QComboBox::NoInsert);
        }
        QComboBox* B = Box;
        connect(Box, &QComboBox::activated, this, [this, B] { vekGuard([&] { ToolButtonClick(B); }); });
    }
    // Digits and one decimal separator; anything else cannot be typed.
    FFrameWidthCB->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]*[.,]?[0-9]*")), FFrameWidthCB));

    // The selectors take the Tag of the button they pop up under.
    const std::pair<const char*, int> Colours[] = {
        {"FontColorB", tgFontColor}, {"FillColorB", tgFillColor}, {"FrameColorB", tgFrameColor}};
    for (const auto& [Name, Tag] : Colours) {
        QAction* A = Action(QLatin1String(Name));
        A->setProperty("Tag", Tag);
        Built(QLatin1String(Name));
        connect(A, &QAction::triggered, this, [this, A] { vekGuard([&] { FontColorBClick(A); }); });
    }
    QAction* Style = Action(QStringLiteral("FrameStyleB"));
    Built(QStringLiteral("FrameStyleB"));
    connect(Style, &QAction::triggered, this, [this] { vekGuard([this] { FrameStyleBClick(); }); });
    Built(QStringLiteral("HighlightB"));
    connect(Action(QStringLiteral("HighlightB")), &QAction::triggered, this,
            [this] { vekGuard([this] { HighlightBClick(); }); });
    Built(QStringLiteral("RotateB"));
    connect(Action(QStringLiteral("RotateB")), &QAction::triggered, this,
            [this] { vekGuard([this] { RotateBClick(); }); });
    // In a dot-matrix report the font button offers the printer's styles instead of the font dialog.
    Built(QStringLiteral("FontB"));
    connect(Action(QStringLiteral("FontB")), &QAction::triggered, this, [this] {
        vekGuard([this] {
            if (!Report()->DotMatrixReport()) {
                FontBClick();
                return;
            }
            auto* Menu = findChild<QMenu*>(QStringLiteral("DMPPopup"));
            QWidget* Button = FTextTB->widgetForAction(Action(QStringLiteral("FontB")));
            if (Menu != nullptr && Button != nullptr)
                Menu->popup(Button->mapToGlobal(QPoint(0, Button->height())));
        });
    });

    const std::pair<const char*, void (TvekDesignerForm::*)(bool)> Grid[] = {
        {"ShowGridB", &TvekDesignerForm::SetShowGrid}, {"AlignToGridB", &TvekDesignerForm::SetGridAlign}};
    for (const auto& [Name, Setter] : Grid) {
        QAction* A = Action(QLatin1String(Name));
        A->setCheckable(true);
        Built(QLatin1String(Name));
        A->setEnabled(true);
        const auto Set = Setter;
        connect(A, &QAction::triggered, this, [this, Set](bool On) { vekGuard([&] { (this->*Set)(On); }); });
    }
}

void TvekDesignerForm::ScaleCBClick(int Index) {
    auto* RP = dynamic_cast<TvekReportPage*>(Page());
    // The fits need a report page with a paper size; elsewhere they change nothing.
    const bool Fits = RP != nullptr && RP->PaperWidth() > 0 && RP->PaperHeight() > 0;
    QString S;
    if (Index == 6 || Index == 7) {
        if (!Fits) return;
        // The page width fits the paper's exact width; the whole page fits it in whole pixels.
        const double Exact = RP->PaperWidth() * 96 / 25.4;
        const double W = std::nearbyint(Exact);
        const double H = std::nearbyint(RP->PaperHeight() * 96 / 25.4);
        const double A = Index == 6 ? (FScrollBox->width() - 40) / Exact : (FScrollBox->width() - 20) / W;
        const double B = (FScrollBox->height() - 20) / H;
        S = QString::number(std::nearbyint((Index == 6 ? A : std::min(A, B)) * 100));
    } else
        S = FScaleCB->currentText();
    if (const qsizetype Percent = S.indexOf(u'%'); Percent >= 0) S[Percent] = u' ';
    S.remove(u' ');
    if (S.isEmpty()) return;
    // A text that is no number is said (the key that applied it is spent all the same).
    double Percent = 0;
    if (!vekGuard([&] { Percent = vekStrToFloat(S); })) return;
    if (!std::isfinite(Percent)) return;
    SetScale(Percent / 100);
    // The box keeps the zoom as typed; one the scale could not take (none, below zero, above the
    // largest) shows the zoom taken instead, as SetScale wrote it.
    if (FScale == Percent / 100) {
        const QSignalBlocker Block(FScaleCB);
        FScaleCB->setEditText(S + QStringLiteral("%"));
    }
    FScrollBox->setFocus();
}

// --- formatting commands -------------------------------------------------------------------------------

void TvekDesignerForm::ToolButtonClick(QObject* Sender) {
    if (FUpdatingControls || FWorkspace == nullptr) return;
    const int Tag = SenderTag(Sender);
    if (Tag < 0) return;
    // The boxes' texts are read before any object changes, so a bad one changes none: a text that is no
    // number is said, a size or width no font or frame can take is left alone.
    if (Tag == tgFontSize) {
        int Size = 0;
        if (!vekGuard([&] { Size = StrToInt(FFontSizeCB->currentText()); })) return;
        if (Size < 1 || Size > 1638) return;
    }
    if (Tag == tgFrameWidth) {
        const QString Text = FFrameWidthCB->currentText();
        if (Text.isEmpty()) return;
        double Width = 0;
        if (!vekGuard([&] { Width = vekStrToFloat(Text); })) return;
        if (!std::isfinite(Width) || Width < 0) return;
    }
    bool Changed = false;
    for (int I = 0; I < SelectedObjects()->Count(); ++I) {
        auto* C = static_cast<TvekComponent*>(SelectedObjects()->Items(I));
        if (!Modifiable(C)) continue;
        if (!ApplyFormat(Tag, Sender, C)) break;
        if (auto* Memo = dynamic_cast<TvekCustomMemoView*>(C)) {
            if (DropsStyle(Tag)) {
                Memo->SetStyle(QString());
                const QSignalBlocker Block(FStyleCB);
                FStyleCB->setCurrentIndex(FStyleCB->count() > 0 ? 0 : -1);
            }
            FSampleFormat->SetAsSample(Memo);
        }
        Changed = true;
    }
    if (!Changed) return;
    FModifiedBy = this;
    SetModified(true);
    // Only the button groups and menu checks need the new state shown, once for the whole selection; the
    // other controls already show what was chosen. A font name not in the list and a style (which brings
    // its own font and frame) would leave the bars showing a look the objects do not have.
    if ((Tag >= tgAlignLeft && Tag <= tgAlignBottom) || Tag == tgFrameAll || Tag == tgFrameNo ||
        (Tag >= tgDMPFirst && Tag <= tgFontDialog) || Tag == tgFontName || Tag == tgStyle)
        UpdateControls();
}

bool TvekDesignerForm::ApplyFormat(int Tag, QObject* Sender, TvekComponent* C) {
    auto* Memo = dynamic_cast<TvekCustomMemoView*>(C);
    auto* View = dynamic_cast<TvekView*>(C);
    TvekFrame* Frame = FrameOf(C);
    const auto Pressed = [this](int T) {
        QAction* A = Action(QLatin1String(StateButton(T)));
        return A != nullptr && A->isChecked();
    };
    switch (Tag) {
    case tgFontName: {
        const int Index = FFontNameCB->findText(FFontNameCB->currentText(), Qt::MatchFixedString);
        if (Index >= 0) C->Font()->SetName(FFontNameCB->itemText(Index));
        break;
    }
    case tgFontSize: C->Font()->SetSize(float(StrToInt(FFontSizeCB->currentText()))); break;
    case tgFontColor: C->Font()->SetColor(FColor); break;
    case tgFillColor:
        if (View != nullptr)
            View->SetColor(FColor);
        else if (auto* RP = dynamic_cast<TvekReportPage*>(C))
            RP->SetColor(FColor);
        else if (auto* DP = dynamic_cast<TvekDialogPage*>(C)) {
            DP->SetColor(FColor);
            FWorkspace->SetColor(FColor);
        }
        break;
    case tgFrameAll:
    case tgFrameNo:
        if (Frame != nullptr)
            Frame->SetTyp(Tag == tgFrameAll ? TvekFrameTypes{ftLeft, ftRight, ftTop, ftBottom}
                                            : TvekFrameTypes{});
        break;
    case tgFrameColor:
        if (Frame != nullptr) Frame->SetColor(FColor);
        break;
    case tgFrameStyle:
        if (Frame != nullptr) Frame->SetStyle(TvekFrameStyle(FLineStyle));
        break;
    case tgFrameWidth:
        if (FFrameWidthCB->currentText().isEmpty()) return false;
        if (Frame != nullptr) Frame->SetWidth(vekStrToFloat(FFrameWidthCB->currentText()));
        break;
    case tgRotation:
        if (Memo != nullptr) {
            auto* Item = qobject_cast<QAction*>(Sender);
            Memo->SetRotation(Item != nullptr ? Item->data().toInt() : 0);
        }
        break;
    case tgShadow:
        if (Frame != nullptr) Frame->SetDropShadow(Pressed(tgShadow));
        break;
    case tgStyle:
        if (Memo != nullptr)
            Memo->SetStyle(FStyleCB->currentIndex() <= 0 ? QString() : FStyleCB->currentText());
        break;
    default:
        if (Tag >= tgBold && Tag <= tgUnderline) {
            const TFontStyle Styles[] = {fsBold, fsItalic, fsUnderline};
            TFontStyles S = C->Font()->Style();
            if (Pressed(Tag))
                S.Include(Styles[Tag - tgBold]);
            else
                S.Exclude(Styles[Tag - tgBold]);
            C->Font()->SetStyle(S);
        } else if (Tag >= tgAlignLeft && Tag <= tgAlignBlock) {
            const TvekHAlign Aligns[] = {haLeft, haCenter, haRight, haBlock};
            if (Memo != nullptr) Memo->SetHAlign(Aligns[Tag - tgAlignLeft]);
        } else if (Tag >= tgAlignTop && Tag <= tgAlignBottom) {
            const TvekVAlign Aligns[] = {vaTop, vaCenter, vaBottom};
            if (Memo != nullptr) Memo->SetVAlign(Aligns[Tag - tgAlignTop]);
        } else if (Tag >= tgFrameTop && Tag <= tgFrameRight) {
            const TvekFrameType Lines[] = {ftTop, ftBottom, ftLeft, ftRight};
            if (Frame != nullptr) {
                TvekFrameTypes T = Frame->Typ();
                if (Pressed(Tag))
                    T.Include(Lines[Tag - tgFrameTop]);
                else
                    T.Exclude(Lines[Tag - tgFrameTop]);
                Frame->SetTyp(T);
            }
        } else if (Tag >= tgDMPFirst && Tag <= tgDMPLast) {
            const TvekDMPFontStyle Styles[] = {fsxBold,        fsxItalic,    fsxUnderline,
                                               fsxSuperScript, fsxSubScript, fsxCondensed,
                                               fsxWide,        fsx12cpi,     fsx15cpi};
            // The entry shows the first object's state and a click toggles it: every object takes the new
            // one.
            SetDMPFontStyle(C, Styles[Tag - tgDMPFirst], Pressed(Tag));
        }
        break;
    }
    return true;
}

void TvekDesignerForm::FontColorBClick(QAction* Button) {
    const int Tag = Button->property("Tag").toInt();
    TAlphaColor Preset = TAlphaColor(0xFF000000u);
    for (int I = 0; I < SelectedObjects()->Count(); ++I) {
        auto* V = dynamic_cast<TvekView*>(static_cast<TvekComponent*>(SelectedObjects()->Items(I)));
        if (V == nullptr) continue;
        Preset = Tag == tgFontColor    ? V->Font()->Color()
                 : Tag == tgFrameColor ? V->Frame()->Color()
                                       : V->Color();
        break;
    }
    if (FColorSelector == nullptr) {
        FColorSelector = new TvekColorSelector(this);
        FColorSelector->OnColorChanged = [this](TvekColorSelector* Sender) {
            FColor = Sender->Color;
            ToolButtonClick(Sender);
        };
    }
    FColorSelector->Color = Preset;
    FColorSelector->FBtnCaption = vekResources().Get(QStringLiteral("dsColorOth"));
    QWidget* W = FTextTB->widgetForAction(Button);
    FColorSelector->Popup(W != nullptr ? W : FFrameTB->widgetForAction(Button));
    FColorSelector->Tag = Tag;
}

void TvekDesignerForm::FrameStyleBClick() {
    if (FLineSelector == nullptr) {
        FLineSelector = new TvekLineSelector(this);
        FLineSelector->OnStyleChanged = [this](TvekLineSelector* Sender) {
            FLineStyle = Sender->Style;
            ToolButtonClick(Sender);
        };
    }
    FLineSelector->Popup(FFrameTB->widgetForAction(Action(QStringLiteral("FrameStyleB"))));
    FLineSelector->Tag = tgFrameStyle;
}

void TvekDesignerForm::FontBClick() {
    TvekFontForm Form(this);
    if (SelectedObjects()->Count() > 0)
        Form.FontS()->Assign(static_cast<TvekComponent*>(SelectedObjects()->Items(0))->Font());
    if (Form.ShowModal() != mrOk) return;
    // OK is a change even when every object refused it, as with the other commands that skip them.
    for (int I = 0; I < SelectedObjects()->Count(); ++I) {
        auto* C = static_cast<TvekComponent*>(SelectedObjects()->Items(I));
        if (Modifiable(C)) C->SetFont(Form.FontS());
    }
    FModifiedBy = this;
    SetModified(true);
    UpdateControls();
}

void TvekDesignerForm::HighlightBClick() {
    // Only text objects have a highlight; the first one that may be changed is the one edited.
    std::vector<TvekCustomMemoView*> Memos;
    for (int I = 0; I < SelectedObjects()->Count(); ++I) {
        auto* Memo =
            dynamic_cast<TvekCustomMemoView*>(static_cast<TvekComponent*>(SelectedObjects()->Items(I)));
        if (Memo != nullptr && Modifiable(Memo)) Memos.push_back(Memo);
    }
    if (Memos.empty()) return;
    TvekHighlightEditorForm Form(this);
    Form.FMemoView = Memos.front();
    Form.FormShow();
    if (Form.ShowModal() != mrOk) return;
    for (size_t I = 1; I < Memos.size(); ++I)
        if (dynamic_cast<TvekMemoView*>(Memos[I]) != nullptr)
            Memos[I]->Highlight()->Assign(Memos.front()->Highlight());
    FModifiedBy = this;
    SetModified(true);
    UpdateControls();
}

void TvekDesignerForm::RotateBClick() {
    QWidget* Button = FTextTB->widgetForAction(Action(QStringLiteral("RotateB")));
    if (Button != nullptr) FRotationPopup->popup(Button->mapToGlobal(QPoint(0, Button->height())));
}

void TvekDesignerForm::UpdateStyles() {
    const QSignalBlocker Block(FStyleCB);
    TStringList Names;
    Report()->Styles()->GetList(&Names);
    FStyleCB->clear();
    FStyleCB->addItem(vekResources().Get(QStringLiteral("dsNoStyle")));
    for (int I = 0; I < Names.Count(); ++I) FStyleCB->addItem(Names.Strings(I));
    FStyleCB->setCurrentIndex(0);
}

} // namespace vekora
