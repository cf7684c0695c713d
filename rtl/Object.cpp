/*
 * Creates objects through the factory pointers in the class information, supplies the root of that
 * information, and carries out Assign. Assign hands the copy to the source's AssignTo, whose
 * default calls AssignError on the destination, so a pair of classes that overrides neither ends
 * in EConvertError.
 */
#include "rtl/Object.h"
#include "rtl/Handles.h"

namespace vekora {

TObject* TClassInfo::Create(TComponent* AOwner) const {
    if (FFactory == nullptr)
        throw EAbstractError(QStringLiteral("Cannot create an instance of class %1").arg(FClassName));
    return FFactory(AOwner);
}

TObject* TClassInfo::CreateItem(TCollection* ACollection) const {
    if (FItemFactory == nullptr)
        throw EAbstractError(QStringLiteral("Cannot create an instance of class %1").arg(FClassName));
    return FItemFactory(ACollection);
}

TObject::~TObject() {
    if (FHandle != 0) TObjectHandles::Instance().Forget(this);
}

TClass TObject::StaticClass() {
    // Written out because VEK_CLASS needs a parent; the null parent leaves FAncestors empty, which
    // puts TObject at depth 0.
    static const TClassInfo VekClassInfo = TClassInfo::Make<TObject>(QStringLiteral("TObject"), nullptr);
    return &VekClassInfo;
}

void TPersistent::Assign(TPersistent* Source) {
    if (Source != nullptr)
        Source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* Dest) {
    Dest->AssignError(this);
}

void TPersistent::AssignError(TPersistent* Source) {
    const QString SourceName = Source != nullptr ? Source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(SourceName, ClassName()));
}

void TPersistent::DefineProperties(TFiler*) {}

QString TPersistent::GetNamePath() {
    return ClassName();
}

} // namespace vekora
