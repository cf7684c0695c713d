/*
 * Registers the compiled-in Qt resources on first use and feeds the XML string table among them to
 * a store.
 */
#include "core/platform/vekrcClass.h"

#include "core/platform/vekRes.h"
#include <QtCore/QFile>

// Q_INIT_RESOURCE must be used outside any namespace.
static void vekrcClassRegisterQrc() {
    Q_INIT_RESOURCE(vekRes);
}

namespace vekora {

void vekrcClassInitResources() {
    // The initialiser of a local static runs once, even when threads call together.
    static const bool Done = [] {
        vekrcClassRegisterQrc();
        return true;
    }();
    Q_UNUSED(Done);
}

void vekrcClassAddTable(TvekResources& Store) {
    // Must precede the open: resources linked from a static library may not be registered yet.
    vekrcClassInitResources();
    QFile Table(QStringLiteral(":/vekora/vekrcClass.xml"));
    if (!Table.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("The built-in string table is missing from the program"));
    Store.AddXML(Table.readAll());
}

} // namespace vekora
