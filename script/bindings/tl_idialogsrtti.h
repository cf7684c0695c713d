#pragma once
// Binding module of the common dialogs and the message and input boxes; everything goes through the
// dialog service, so a command-line run answers without blocking.

#include "rtl/Component.h"
#include "rtl/Dialogs.h"
#include "rtl/TypInfo.h"
#include "script/runtime/tl_iinterpreter.h"

namespace vekora {

// The common dialogs scripts create: their settings are published, Execute asks the dialog service.
class TCommonDialog : public TComponent {
    VEK_CLASS(TCommonDialog, TComponent)
public:
    explicit TCommonDialog(TComponent* AOwner) : TComponent(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P);
    virtual bool Execute() = 0;

    QString FTitle;
};

class TOpenDialog : public TCommonDialog {
    VEK_CLASS(TOpenDialog, TCommonDialog)
public:
    explicit TOpenDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P);
    bool Execute() override;

    QString FDefaultExt;
    QString FFileName;
    QString FFilter;
    int FFilterIndex = 1;
    QString FInitialDir;
    int FOptions = 0; // TOpenOptions bits as scripts number them

protected:
    bool ExecuteFileDialog(bool Save);
};

class TSaveDialog : public TOpenDialog {
    VEK_CLASS(TSaveDialog, TOpenDialog)
public:
    explicit TSaveDialog(TComponent* AOwner) : TOpenDialog(AOwner) {}
    bool Execute() override;
};

VEK_ENUM_INFO(TPrintRange, prAllPages, prSelection, prPageNums)

class TPrintDialog : public TCommonDialog {
    VEK_CLASS(TPrintDialog, TCommonDialog)
public:
    explicit TPrintDialog(TComponent* AOwner) : TCommonDialog(AOwner) {}
    static void DeclareProperties(TPropertyBuilder& P);
    bool Execute() override;

    bool FCollate = false;
    int FCopies = 1;
    int FMaxPage = 1;
    int FMinPage = 1;
    bool FPrintToFile = false;
    TPrintRange FPrintRange = prAllPages;
    QString FPageNumbers; // "1,3,5-12" when PrintRange is prPageNums
    QString FPrinterName;
};

class TPrinterSetupDialog : public TPrintDialog {
    VEK_CLASS(TPrinterSetupDialog, TPrintDialog)
public:
    explicit TPrinterSetupDialog(TComponent* AOwner) : TPrintDialog(AOwner) {}
};

class TtlDialogsFunctions : public TtlRTTIModule {
public:
    explicit TtlDialogsFunctions(TtlScript* AScript);

private:
    Variant CallMethod(TObject* Instance, TClass ClassType, const QString& MethodName,
                       TtlMethodHelper* Caller);
};

// Marker component whose presence links the dialogs module.
class TtlDialogsRTTI : public TComponent {
    VEK_CLASS(TtlDialogsRTTI, TComponent)
public:
    using TComponent::TComponent;
};

// Adds the dialogs module to tlRTTIModules (once) and registers its marker class; after the base
// classes, whose TComponent the dialogs derive from.
void tlRegisterDialogsRTTI();

} // namespace vekora
