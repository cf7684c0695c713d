#include "cli/cli_support.h"

#include "rtl/SysUtils.h"
#include <QtCore/QByteArray>
#include <cstdio>
#include <exception>

void vekCliPrintErr(const QString& Text) {
    const QByteArray Bytes = Text.toUtf8();
    std::fwrite(Bytes.constData(), 1, static_cast<size_t>(Bytes.size()), stderr);
    std::fputc('\n', stderr);
}

int vekCliRun(const char* Name, const char* Usage, bool Help, const QString& ArgumentError,
              const std::function<int()>& Run) {
    const QString Prefix = QStringLiteral("vekora %1: ").arg(QLatin1String(Name));
    if (Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (!ArgumentError.isEmpty()) {
        vekCliPrintErr(Prefix + ArgumentError);
        std::fputs(Usage, stderr);
        return 2;
    }
    try {
        return Run();
    } catch (const Exception& E) {
        vekCliPrintErr(Prefix + E.Message());
    } catch (const std::exception& E) {
        vekCliPrintErr(Prefix + QString::fromUtf8(E.what()));
    }
    return 1;
}
