// Common dialogs, message and input boxes for scripts.

#include "script/bindings/tl_idialogsrtti.h"
#include "rtl/Dialogs.h"
#include "rtl/TypInfo.h"

namespace vekora {

namespace {
namespace tl_idialogsrtti_cpp {

// Script numbering of TOpenOptions members that change what the service is asked.
constexpr int DialogsOfOverwritePrompt = 1 << 1;
// Value 64. The shift equals the position of ofAllowMultiSelect, counted from 0, in the
// TOpenOptions list that the TtlDialogsFunctions constructor registers, so a change to the order
// of that list must be made here as well.
constexpr int DialogsOfAllowMultiSelect = 1 << 6;
// Value 512, for position 9 of the same list.
constexpr int DialogsOfFileMustExist = 1 << 9;

// Scripts number dialog kinds mtCustom, mtInformation, mtWarning, mtError, mtConfirmation.
TMsgDlgType DialogsTypeOfScript(qint64 Value) {
    // Each number is mapped by hand, so the script numbering does not depend on the order of the
    // native enum. It has to agree with the name order registered for TMsgDlgType, where mtError
    // is at position 3.
    switch (Value) {
    case 0: return mtCustom;
    case 1: return mtInformation;
    case 2: return mtWarning;
    case 3: return mtError;
    case 4: return mtConfirmation;
    default: throw EConvertError(QStringLiteral("Invalid TMsgDlgType value %1").arg(Value));
    }
}

// Scripts number buttons mbNone 1, mbOk 2, mbCancel 4, mbYes 8, mbNo 16, mbAbort 32, mbRetry 64,
// mbIgnore 128; mbNone adds no button.
TMsgDlgButtons DialogsButtonsOfScript(qint64 Bits) {
    // Eight names give eight bits, so 255 is the largest set. 0 is accepted and gives an empty
    // set; anything outside the range throws before a box is shown.
    if (Bits < 0 || Bits > 255)
        throw EConvertError(QStringLiteral("Invalid TMsgDlgButtons value %1").arg(Bits));
    // The index is the bit number, so entry 3 (mbYes) belongs to script value 8. Slot 0 only keeps
    // the other entries aligned.
    const TMsgDlgBtn Map[8] = {mbOK /*unused*/, mbOK, mbCancel, mbYes, mbNo, mbAbort, mbRetry, mbIgnore};
    TMsgDlgButtons Result;
    // Starts at 1 so that the mbNone bit passes the range check but adds nothing: 24 gives mbYes
    // and mbNo, 5 gives mbCancel alone, and 1 gives an empty set.
    for (int I = 1; I < 8; ++I)
        if (Bits & (qint64(1) << I)) Result |= Map[I];
    return Result;
}

// A set value: the members' values of a set constructor OR-ed together, or the bits as one number.
qint64 DialogsSetBits(const Variant& Value) {
    // A script may pass a ready number instead of a set constructor; it is taken as the bits
    // themselves.
    if (!Value.IsArray()) return Value.ToInt64();
    qint64 Bits = 0;
    // Both bounds come from the array and are inclusive; an empty array leaves the result at 0. OR
    // keeps repeated members harmless: mbOk, mbOk, mbCancel give 2 | 2 | 4 = 6, where a sum would
    // give 8.
    for (int I = Value.ArrayLowBound(1); I <= Value.ArrayHighBound(1); ++I)
        Bits |= Value.GetElement({I}).ToInt64();
    return Bits;
}

} // namespace tl_idialogsrtti_cpp
} // namespace

using namespace tl_idialogsrtti_cpp;

void TCommonDialog::DeclareProperties(TPropertyBuilder& P) {
    // The field pointer is passed twice, once for reading and once for writing, so a script works
    // on the field directly and Execute picks up whatever was set last.
    P.Prop("Title", &TCommonDialog::FTitle, &TCommonDialog::FTitle);
}

void TOpenDialog::DeclareProperties(TPropertyBuilder& P) {
    // These functions are static, so nothing chains them automatically; without this call Title
    // would be left out of the declaration. TSaveDialog has no version of its own and inherits
    // this one by name.
    TCommonDialog::DeclareProperties(P);
    P.Prop("DefaultExt", &TOpenDialog::FDefaultExt, &TOpenDialog::FDefaultExt);
    P.Prop("FileName", &TOpenDialog::FFileName, &TOpenDialog::FFileName);
    P.Prop("Filter", &TOpenDialog::FFilter, &TOpenDialog::FFilter);
    P.Prop("FilterIndex", &TOpenDialog::FFilterIndex, &TOpenDialog::FFilterIndex);
    P.Prop("InitialDir", &TOpenDialog::FInitialDir, &TOpenDialog::FInitialDir);
    // Kept as a plain number holding the script's bits. ExecuteFileDialog looks at three of them;
    // the others are stored but change nothing in the request.
    P.Prop("Options", &TOpenDialog::FOptions, &TOpenDialog::FOptions);
}

// Common path of the open and save dialogs. The fields are copied into a local parameter record,
// the service works on that record, and only an accepted answer is copied back.
bool TOpenDialog::ExecuteFileDialog(bool Save) {
    TFileDialogParams Params;
    Params.Title = FTitle;
    Params.Filter = FFilter;
    Params.FilterIndex = FFilterIndex;
    Params.InitialDir = FInitialDir;
    Params.FileName = FFileName;
    Params.DefaultExt = FDefaultExt;
    // Each flag is cut out of the option bits separately. With FOptions = 576 (512 + 64),
    // MultiSelect and FileMustExist are true and OverwritePrompt is false.
    Params.MultiSelect = (FOptions & DialogsOfAllowMultiSelect) != 0;
    Params.OverwritePrompt = (FOptions & DialogsOfOverwritePrompt) != 0;
    Params.FileMustExist = (FOptions & DialogsOfFileMustExist) != 0;
    // Save only selects the service call; both calls receive the same fully filled record, which
    // also carries the user's choice back.
    const bool Ok = Save ? DialogService().SaveFileDialog(Params) : DialogService().OpenFileDialog(Params);
    // After a refusal the fields keep what the script had set. On success only the file name and
    // the filter index are taken over, so title, filter and folder stay as they were for the next
    // call.
    if (Ok) {
        FFileName = Params.FileName;
        FFilterIndex = Params.FilterIndex;
    }
    return Ok;
}

bool TOpenDialog::Execute() {
    return ExecuteFileDialog(false);
}

bool TSaveDialog::Execute() {
    // Differs from the open dialog in this flag alone; fields, option bits and the copying back
    // are shared.
    return ExecuteFileDialog(true);
}

void TPrintDialog::DeclareProperties(TPropertyBuilder& P) {
    TCommonDialog::DeclareProperties(P);
    P.Prop("Collate", &TPrintDialog::FCollate, &TPrintDialog::FCollate);
    P.Prop("Copies", &TPrintDialog::FCopies, &TPrintDialog::FCopies);
    P.Prop("MaxPage", &TPrintDialog::FMaxPage, &TPrintDialog::FMaxPage);
    P.Prop("MinPage", &TPrintDialog::FMinPage, &TPrintDialog::FMinPage);
    P.Prop("PrintToFile", &TPrintDialog::FPrintToFile, &TPrintDialog::FPrintToFile);
    P.Prop("PrintRange", &TPrintDialog::FPrintRange, &TPrintDialog::FPrintRange);
    P.Prop("PageNumbers", &TPrintDialog::FPageNumbers, &TPrintDialog::FPageNumbers);
    P.Prop("PrinterName", &TPrintDialog::FPrinterName, &TPrintDialog::FPrinterName);
}

bool TPrintDialog::Execute() {
    // Works on a local record as ExecuteFileDialog does, so a cancelled dialog cannot leave the
    // fields half changed.
    TPrintDialogParams Params;
    Params.Copies = FCopies;
    Params.Collate = FCollate;
    Params.MinPage = FMinPage;
    Params.MaxPage = FMaxPage;
    Params.PrintToFile = FPrintToFile;
    Params.PrintRange = FPrintRange;
    Params.PageNumbers = FPageNumbers;
    Params.PrinterName = FPrinterName;
    // Returning here skips all the assignments below, which keeps the previous settings after a
    // cancel.
    if (!DialogService().PrintDialog(Params)) return false;
    // Everything the user can choose is copied back. MinPage and MaxPage are limits handed to the
    // dialog and are left alone.
    FCopies = Params.Copies;
    FCollate = Params.Collate;
    FPrintToFile = Params.PrintToFile;
    FPrintRange = Params.PrintRange;
    FPageNumbers = Params.PageNumbers;
    FPrinterName = Params.PrinterName;
    return true;
}

TtlDialogsFunctions::TtlDialogsFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    TtlScript* S = AScript;
    // The order of the names matters: ofOverwritePrompt, ofAllowMultiSelect and ofFileMustExist
    // must stay at positions 1, 6 and 9 to match the DialogsOf constants.
    S->AddEnumSet(QStringLiteral("TOpenOptions"),
                  QStringLiteral("ofReadOnly, ofOverwritePrompt, ofHideReadOnly,ofNoChangeDir, ofShowHelp, "
                                 "ofNoValidate, ofAllowMultiSelect,ofExtensionDifferent, ofPathMustExist, "
                                 "ofFileMustExist, ofCreatePrompt,ofShareAware, ofNoReadOnlyReturn, "
                                 "ofNoTestFileCreate, ofNoNetworkButton,ofNoLongNames, ofOldStyleDialog, "
                                 "ofNoDereferenceLinks, ofEnableIncludeNotify,ofEnableSizing"));
    S->AddEnum(QStringLiteral("TFileEditStyle"), QStringLiteral("fsEdit, fsComboBox"));
    S->AddEnumSet(QStringLiteral("TColorDialogOptions"),
                  QStringLiteral("cdFullOpen, cdPreventFullOpen, cdShowHelp,cdSolidColor, cdAnyColor"));
    S->AddEnumSet(QStringLiteral("TFontDialogOptions"),
                  QStringLiteral("fdAnsiOnly, fdTrueTypeOnly, fdEffects,fdFixedPitchOnly, fdForceFontExist, "
                                 "fdNoFaceSel, fdNoOEMFonts,fdNoSimulations, fdNoSizeSel, fdNoStyleSel,  "
                                 "fdNoVectorFonts,fdShowHelp, fdWysiwyg, fdLimitSize, fdScalableOnly, "
                                 "fdApplyButton"));
    S->AddEnum(QStringLiteral("TFontDialogDevice"), QStringLiteral("fdScreen, fdPrinter, fdBoth"));
    S->AddEnum(QStringLiteral("TPrintRange"), QStringLiteral("prAllPages, prSelection, prPageNums"));
    S->AddEnumSet(
        QStringLiteral("TPrintDialogOptions"),
        QStringLiteral("poPrintToFile, poPageNums, poSelection,poWarning, poHelp, poDisablePrintToFile"));
    // Positions 0 to 4 here are the case labels in DialogsTypeOfScript; a new name needs a new
    // case there, or its use throws.
    S->AddEnum(QStringLiteral("TMsgDlgType"),
               QStringLiteral("mtCustom, mtInformation, mtWarning, mtError, mtConfirmation"));
    // Position and bit number agree with the Map array in DialogsButtonsOfScript. A ninth name
    // would have the value 256 and fail the range check there.
    S->AddEnumSet(QStringLiteral("TMsgDlgButtons"),
                  QStringLiteral("mbNone, mbOk, mbCancel, mbYes, mbNo, mbAbort, mbRetry, mbIgnore"));

    // The callback captures the bare this pointer, so the module must live as long as the script
    // can call anything registered with it.
    const TtlCallMethodNewEvent M = [this](TObject* I, TClass C, const QString& N, TtlMethodHelper* H) {
        return CallMethod(I, C, N, H);
    };
    TtlClassVariable* Cls = S->AddClass(TCommonDialog::StaticClass(), QStringLiteral("TComponent"));
    // Execute is registered once, on the base class. CallMethod then relies on the virtual call to
    // reach the right dialog.
    Cls->AddMethod(QStringLiteral("function Execute: Boolean"), M);
    S->AddClass(TOpenDialog::StaticClass(), QStringLiteral("TCommonDialog"));
    // For scripts all four dialogs stand directly under TCommonDialog, although the native
    // TSaveDialog derives from TOpenDialog and TPrinterSetupDialog from TPrintDialog.
    S->AddClass(TSaveDialog::StaticClass(), QStringLiteral("TCommonDialog"));
    S->AddClass(TPrintDialog::StaticClass(), QStringLiteral("TCommonDialog"));
    S->AddClass(TPrinterSetupDialog::StaticClass(), QStringLiteral("TCommonDialog"));

    const QString Cat = QStringLiteral("ctOther");
    S->AddMethod(
        QStringLiteral(
            "function MessageDlg(Msg: string; DlgType: TMsgDlgType; Buttons: TMsgDlgButtons; HelpCtx: "
            "Longint): Integer"),
        M, Cat);
    S->AddMethod(QStringLiteral("function InputBox(ACaption, APrompt, ADefault: string): string"), M, Cat);
    S->AddMethod(QStringLiteral("function InputQuery(ACaption, APrompt: string; var Value: string): Boolean"),
                 M, Cat);
}

Variant TtlDialogsFunctions::CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                                        TtlMethodHelper* Caller) {
    // Names are compared in upper case, so a new function needs both its registration in the
    // constructor and an upper-case branch here.
    const QString& N = MethodName;
    auto Str = [Caller](int I) { return Caller->GetVParam(I).ToString(); };
    if (ClassType == TCommonDialog::StaticClass()) {
        // The cast relies on the class test just before it. The call is virtual, so a TSaveDialog
        // instance ends up in the save dialog.
        if (N == u"EXECUTE") return Variant(static_cast<TCommonDialog*>(Instance)->Execute());
    } else if (N == u"MESSAGEDLG") {
        // Type and buttons are converted while the arguments are built, so an invalid value throws
        // before any box appears. The buttons may arrive as an array or as one number;
        // DialogsSetBits reduces both to bits.
        return Variant(MessageDlg(Str(0), DialogsTypeOfScript(Caller->GetVParam(1).ToInt64()),
                                  DialogsButtonsOfScript(DialogsSetBits(Caller->GetVParam(2))),
                                  static_cast<int>(Caller->GetVParam(3).ToInt64())));
    } else if (N == u"INPUTBOX") {
        return Variant(InputBox(Str(0), Str(1), Str(2)));
    } else if (N == u"INPUTQUERY") {
        // The var parameter serves as both the initial text and the result. A local copy takes the
        // edits, and the script's variable is written only after OK, so a cancel leaves it
        // unchanged.
        QString Value = Str(2);
        const bool Ok = InputQuery(Str(0), Str(1), Value);
        if (Ok) Caller->SetVParam(2, Variant(Value));
        return Variant(Ok);
    }
    // A name that matches no branch is not an error; the script gets 0.
    return Variant(0);
}

void tlRegisterDialogsRTTI() {
    RegisterClass(TtlDialogsRTTI::StaticClass());
    // What is registered is a function that creates the module, not a module: TtlDialogsFunctions
    // needs a script for its constructor.
    tlRegisterRTTIModule(&tlCreateRTTIModule<TtlDialogsFunctions>);
}

} // namespace vekora
