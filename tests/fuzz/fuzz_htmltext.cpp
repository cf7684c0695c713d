// Report text on its way into an HTML export: the first line is a link address, the rest a text whose
// formatting tags are translated. Beyond not crashing, the output must never carry markup of its own:
// the translated text holds no element but the few this export writes, and a link that passes has an
// allowed scheme and no character that could end its attribute.

#include "export/vekExportHTML.h"
#include <QtCore/QByteArray>
#include <QtCore/QRegularExpression>
#include <QtCore/QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    const QString Input = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const qsizetype Newline = Input.indexOf(u'\n');
    const QString URL = Newline < 0 ? Input : Input.left(Newline);
    const QString Text = Newline < 0 ? QString() : Input.mid(Newline + 1);

    static const QRegularExpression Element(QStringLiteral("<[^>]*>"));
    static const QRegularExpression Allowed(
        QStringLiteral("^(<span style=\"[a-zA-Z0-9:;# -]*\">|</span>|<sub>|</sub>|<sup>|</sup>)$"));
    const QString Html = vekora::vekHTMLTaggedText(Text, 0xFF000000u, 10, {});
    for (auto It = Element.globalMatch(Html); It.hasNext();)
        if (!Allowed.match(It.next().captured()).hasMatch()) std::abort();
    if (Html.count(u'<') != Html.count(u'>')) std::abort();

    const QString Escaped = vekora::vekHTMLEscapeText(Text);
    if (Escaped.contains(u'<') || Escaped.contains(u'>') || Escaped.contains(u'"')) std::abort();

    const QString Href = vekora::vekHTMLSafeURL(URL);
    if (!Href.isEmpty()) {
        for (QChar C : Href)
            if (C.unicode() <= 32 || C.unicode() >= 127 || C == u'"' || C == u'\'' || C == u'<' || C == u'>')
                std::abort();
        const qsizetype Colon = Href.indexOf(u':');
        if (Colon >= 0) {
            const QString Scheme = Href.left(Colon).toLower();
            const bool InPath = Href.left(Colon).contains(QRegularExpression(QStringLiteral("[/?#%]")));
            if (!InPath && (Scheme == u"javascript" || Scheme == u"vbscript" || Scheme == u"data" ||
                            Scheme == u"livescript"))
                std::abort();
        }
    }
    const QString Code = vekora::HTMLCodeStr(Text);
    for (QChar C : Code)
        if (!(C.isLetterOrNumber() && C.unicode() < 128) && C != u'%') std::abort();
    return 0;
}
