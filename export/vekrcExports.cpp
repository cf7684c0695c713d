/*
 * Registers the built-in resource with the export string table on first use and hands its XML text
 * to a resource store.
 */
#include "export/vekrcExports.h"

#include "core/platform/vekRes.h"
#include "rtl/SysUtils.h"
#include <QtCore/QFile>
#include <QtCore/QString>

// Q_INIT_RESOURCE must be used outside any namespace.
static void vekrcExportsRegisterQrc() {
    Q_INIT_RESOURCE(vekExports);
}

namespace vekora {

QByteArray vekrcExportsTable() {
    // The initialiser of a function static runs once, before the first open below, even when
    // several threads call.
    static const bool Registered = [] {
        vekrcExportsRegisterQrc();
        return true;
    }();
    Q_UNUSED(Registered);
    QFile Table(QStringLiteral(":/vekora/vekrcExports.xml"));
    if (!Table.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The export string table is missing from the program"));
    return Table.readAll();
}

void vekrcExportsAddTable(TvekResources& Store) {
    Store.AddXML(vekrcExportsTable());
}

} // namespace vekora
