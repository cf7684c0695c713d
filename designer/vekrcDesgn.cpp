/*
 * Reads tables compiled into the program as Qt resources and hands them to a resource store as
 * XML.
 */
#include "designer/vekrcDesgn.h"

#include "rtl/SysUtils.h"
#include <QtCore/QFile>
#include <QtCore/QString>

// Q_INIT_RESOURCE must be used outside any namespace.
static void vekrcDesignerRegisterQrc() {
    Q_INIT_RESOURCE(vekrcDesigner);
}

namespace vekora {

QByteArray vekrcDesignerResource(const QString& Name) {
    // The static makes registration happen once, before the first file is opened.
    static const bool Registered = [] {
        vekrcDesignerRegisterQrc();
        return true;
    }();
    Q_UNUSED(Registered);
    QFile Table(QStringLiteral(":/vekora/") + Name);
    // A missing table raises an exception, so callers never get empty data for it.
    if (!Table.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The designer's table %1 is missing from the program").arg(Name));
    return Table.readAll();
}

QByteArray vekrcDesgnTable() {
    return vekrcDesignerResource(QStringLiteral("vekrcDesgn.xml"));
}

void vekrcDesgnAddTable(TvekResources& Store) {
    Store.AddXML(vekrcDesgnTable());
}

} // namespace vekora
