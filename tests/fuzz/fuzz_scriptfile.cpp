// A script file as the script page opens it (any bytes: another encoding, a byte-order mark, control
// characters, no line break at the end): the code editor holds the file's lines (less the blanks that
// end a line), the page writes them to the file it saves whole, and a template holding them as its
// script keeps them through a save and a load.

#include "core/objects/vekPages.h"
#include "core/report/vekCoreLibrary.h"
#include "core/report/vekReport.h"
#include "designer/tl_synmemo.h"
#include "designer/vekDesgn.h"
#include "engine/vekEngineServices.h"
#include "rtl/Dialogs.h"
#include "rtl/Streams.h"
#include "rtl/StringList.h"
#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

using namespace vekora;

namespace {

// The file dialogs answer with the name set last; message boxes are counted, never shown.
class TScriptFileDialogs : public TDialogService {
public:
    TModalResult MessageDlg(const QString&, TMsgDlgType, TMsgDlgButtons, TMsgDlgBtn,
                            const QString&) override {
        ++Messages;
        return mrOk;
    }
    bool InputQuery(const QString&, const QString&, QString&, bool) override { return false; }
    bool OpenFileDialog(TFileDialogParams& Params) override { return Answer(Params); }
    bool SaveFileDialog(TFileDialogParams& Params) override { return Answer(Params); }
    bool PrintDialog(TPrintDialogParams&) override { return false; }
    QString FileName;
    int Messages = 0;

private:
    bool Answer(TFileDialogParams& Params) {
        Params.FileName = FileName;
        return true;
    }
};

// The lines without the empty ones at the end: an editor always holds one line, an empty file none.
QStringList LinesOf(const TStrings* S) {
    QStringList L;
    for (int I = 0; I < S->Count(); ++I) L << S->Strings(I);
    while (!L.isEmpty() && L.back().isEmpty()) L.removeLast();
    return L;
}

// The text without the characters an XML document cannot hold (control characters but the tab, the
// two non-characters at the end of the first plane, halves of surrogate pairs standing alone), which
// the template leaves out.
QString XmlStorable(const QString& S) {
    QString R;
    for (qsizetype I = 0; I < S.size(); ++I) {
        const char16_t C = S[I].unicode();
        if (QChar::isHighSurrogate(C) && I + 1 < S.size() && QChar::isLowSurrogate(S[I + 1].unicode())) {
            R += S.mid(I, 2);
            ++I;
            continue;
        }
        if ((C < 0x20 && C != u'\t') || C == 0xFFFE || C == 0xFFFF || QChar::isSurrogate(C)) continue;
        R += QChar(C);
    }
    return R;
}

// The folder of the two script files. In memory where the system has such a folder: each input saves a
// file by renaming a new one over it, and on a busy disk the renames, not the code under test, took most
// of the time.
QString ScriptFolderPattern() {
    const QFileInfo Shm(QStringLiteral("/dev/shm"));
    const QString Base = Shm.isDir() && Shm.isWritable() ? Shm.filePath() : QDir::tempPath();
    return Base + QStringLiteral("/vekfuzz-scriptfile-XXXXXX");
}

struct TScriptPage {
    QTemporaryDir Dir{ScriptFolderPattern()};
    TScriptFileDialogs* Dialogs;
    TvekReport Report;
    // The template is read back into one report, as loading replaces all a report held.
    TvekReport Loaded;
    std::unique_ptr<TvekDesignerForm> Form;
    TScriptPage() {
        // The page lives as long as the program, which never destroys it: its folder goes at exit.
        static std::string Folder;
        Folder = Dir.path().toStdString();
        std::atexit([] {
            std::error_code Ignored;
            std::filesystem::remove_all(Folder, Ignored);
        });
        auto D = std::make_unique<TScriptFileDialogs>();
        Dialogs = D.get();
        SetDialogService(std::move(D));
        (new TvekReportPage(&Report))->SetName(QStringLiteral("Page1"));
        Form = std::make_unique<TvekDesignerForm>(nullptr, &Report);
        Form->FormShow(Form.get());
        Form->SetPage(nullptr);
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vekRegisterCore();
    vekRegisterEngineServices();
    vekRegisterDesigner();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    static TScriptPage* Page = new TScriptPage;
    const QString In = Page->Dir.filePath(QStringLiteral("in.pas"));
    const QString Out = Page->Dir.filePath(QStringLiteral("out.pas"));
    {
        QFile F(In);
        if (!F.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
        F.write(reinterpret_cast<const char*>(Data), qint64(Size));
    }
    TStringList Expected;
    Expected.LoadFromFile(In);
    Page->Dialogs->FileName = In;
    Page->Form->OpenScriptBClick();
    const QStringList Shown = LinesOf(Page->Form->CodeWindow()->Lines());
    // The editor keeps no blanks or control characters at the ends of lines.
    QStringList Trimmed = LinesOf(&Expected);
    for (QString& L : Trimmed)
        while (!L.isEmpty() && L.back().unicode() <= 32) L.chop(1);
    while (!Trimmed.isEmpty() && Trimmed.back().isEmpty()) Trimmed.removeLast();
    if (Shown != Trimmed) std::abort();
    if (!Page->Form->Modified()) std::abort();

    Page->Dialogs->FileName = Out;
    Page->Form->SaveScriptBClick();
    // The file holds the editor's text as UTF-8, whole.
    QFile Written(Out);
    if (!Written.open(QIODevice::ReadOnly) ||
        Written.readAll() != Page->Form->CodeWindow()->Lines()->Text().toUtf8())
        std::abort();

    // The template stores the script as the designer hands it over.
    Page->Report.SetScriptText(Page->Form->CodeWindow()->Lines());
    TMemoryStream Stream;
    Page->Report.SaveToStream(&Stream);
    Stream.SetPosition(0);
    TvekReport& Loaded = Page->Loaded;
    Loaded.LoadFromStream(&Stream);
    QStringList Storable = Shown;
    for (QString& L : Storable) L = XmlStorable(L);
    if (LinesOf(Loaded.ScriptText()) != Storable) std::abort();
    return 0;
}
