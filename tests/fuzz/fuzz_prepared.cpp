// Prepared reports: loaded as the preview or the command loads a saved report, and their first pages
// drawn small.

#include "core/platform/Graphics.h"
#include "core/report/vekReport.h"
#include "core/xml/vekXML.h"
#include "engine/vekEngineServices.h"
#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace vekora;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekRegisterEngineServices();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    // Read whole, and partially as the command reads a file: the pages from the third on are then read
    // as they are drawn.
    for (const bool Partial : {false, true}) {
        try {
            TMemoryStream Input(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
            TvekReport Report(nullptr);
            Report.EngineOptions()->NewSilentMode = simSilent;
            TvekCustomPreviewPages* Pages = Report.PreviewPages();
            Pages->LoadFromStream(&Input, Partial);
            const int First = Partial ? 2 : 0;
            for (int I = First; I < std::min(Pages->Count(), First + 3); ++I) {
                TBitmapCanvas Canvas(120, 160);
                Canvas.BeginScene();
                Pages->DrawPage(I, &Canvas, 0.15, 0.15, 0, 0);
                Canvas.EndScene();
            }
        } catch (const Exception&) {
            // Refused input: the other way of reading it is tried all the same.
        }
    }
    // The same bytes through the element reader, which reads back the pages kept in a temporary file.
    try {
        TMemoryStream Input(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
        TvekXMLReader Reader(&Input);
        Reader.ReadHeader();
        struct : TvekXMLVisitor {
            void Element(int, const QString&, const QString&) override {}
        } Ignored;
        while (Reader.ReadElements(Ignored)) {
        }
    } catch (const Exception&) {
        // Refused input.
    }
    // And as a page swapped to the temporary file in its packed form, as items and element by element:
    // from the start, and from the last record's mark, whose key may stand before it.
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    for (const qint64 At : {qint64(0), qint64(std::max<qsizetype>(0, Bytes.lastIndexOf("\x01VK")))}) {
        try {
            TMemoryStream Input(Bytes);
            TvekXMLItem Into;
            TvekXMLPacked::Read(&Input, At, &Into);
        } catch (const Exception&) {
            // Refused input.
        }
        try {
            TMemoryStream Input(Bytes);
            struct : TvekXMLVisitor {
                void Element(int, const QString&, const QString&) override {}
            } Ignored;
            TvekXMLPacked::Visit(&Input, At, Ignored);
        } catch (const Exception&) {
            // Refused input.
        }
    }
    return 0;
}
