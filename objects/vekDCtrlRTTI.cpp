/*
 * Registers the dialog control classes with a script, each under the parent class name
 * TvekDialogControl. All the work happens in the constructor, which also gives the list box class
 * a getter and a setter for ItemIndex; both go through one shared check before they touch the
 * control.
 */
#include "objects/vekDCtrlRTTI.h"
#include "objects/vekDCtrl.h"

namespace vekora {

TvekDialogControlsFunctions::TvekDialogControlsFunctions(TtlScript* AScript) : TtlRTTIModule(AScript) {
    const QString Parent = QStringLiteral("TvekDialogControl");
    for (TClass C : {TvekLabelControl::StaticClass(), TvekEditControl::StaticClass(),
                     TvekMemoControl::StaticClass(), TvekButtonControl::StaticClass(),
                     TvekCheckBoxControl::StaticClass(), TvekRadioButtonControl::StaticClass()})
        AScript->AddClass(C, Parent);
    // Registered apart from the loops because the class entry that AddClass returns is needed
    // below to attach ItemIndex.
    TtlClassVariable* ListBox = AScript->AddClass(TvekListBoxControl::StaticClass(), Parent);
    for (TClass C :
         {TvekComboBoxControl::StaticClass(), TvekDateEditControl::StaticClass(),
          TvekImageControl::StaticClass(), TvekBevelControl::StaticClass(), TvekPanelControl::StaticClass(),
          TvekGroupBoxControl::StaticClass(), TvekBitBtnControl::StaticClass()})
        AScript->AddClass(C, Parent);
    // Reached on another class through a cast, the property reads 0 and ignores writes.
    const auto ListOf = [](TObject* Instance, TClass ClassType,
                           const QString& PropName) -> TvekListBoxControl* {
        // The comparison is case-sensitive, so the handlers answer only to the name in upper case.
        if (ClassType != TvekListBoxControl::StaticClass() ||
            PropName.compare(QLatin1String("ITEMINDEX")) != 0)
            return nullptr;
        // The cast gives null for a null instance or another kind of object, which both handlers
        // test for.
        return dynamic_cast<TvekListBoxControl*>(Instance);
    };
    ListBox->AddProperty(
        QStringLiteral("ItemIndex"), QStringLiteral("Integer"),
        [ListOf](TObject* Instance, TClass ClassType, const QString& PropName) {
            TvekListBoxControl* L = ListOf(Instance, ClassType, PropName);
            return Variant(L != nullptr ? L->ItemIndex() : 0);
        },
        [ListOf](TObject* Instance, TClass ClassType, const QString& PropName, const Variant& Value) {
            if (TvekListBoxControl* L = ListOf(Instance, ClassType, PropName)) L->SetItemIndex(Value.ToInt());
        });
}

} // namespace vekora
