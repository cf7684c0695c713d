#include "core/report/vekServices.h"

#include "core/platform/vekUtils.h"
#include "core/report/vekReport.h"
#include "rtl/SysUtils.h"
#include <QtCore/QFile>

namespace {
[[noreturn]] void vekServiceAbstract(const char* Operation) {
    throw EAbstractError(QStringLiteral("Abstract error: %1").arg(QLatin1String(Operation)));
}
} // namespace

TvekCompressorFactory CompressorClass;
TvekCrypterFactory CrypterClass;

TvekReportServiceFactories& vekReportServices() {
    static TvekReportServiceFactories Factories;
    return Factories;
}

// --- engine -------------------------------------------------------------------------------------------

TvekCustomEngine::TvekCustomEngine(TvekReport* AReport)
    : NotifyList(std::make_unique<TList>()), Report(AReport) {}
TvekCustomEngine::~TvekCustomEngine() = default;

void TvekCustomEngine::EndPage() {
    vekServiceAbstract("EndPage");
}
void TvekCustomEngine::NewColumn() {
    vekServiceAbstract("NewColumn");
}
void TvekCustomEngine::NewPage() {
    vekServiceAbstract("NewPage");
}
void TvekCustomEngine::ShowBand(TvekComponent*) {
    vekServiceAbstract("ShowBand");
}
double TvekCustomEngine::HeaderHeight() {
    vekServiceAbstract("HeaderHeight");
}
double TvekCustomEngine::FooterHeight() {
    vekServiceAbstract("FooterHeight");
}
double TvekCustomEngine::FreeSpace() {
    vekServiceAbstract("FreeSpace");
}
Variant TvekCustomEngine::GetAggregateValue(const QString&, const QString&, TvekComponent*, int) {
    vekServiceAbstract("GetAggregateValue");
}
bool TvekCustomEngine::Run() {
    vekServiceAbstract("Run");
}

void TvekCustomEngine::ShowBandByName(const QString& BandName) {
    ShowBand(Report != nullptr ? Report->FindObject(BandName) : nullptr);
}

void TvekCustomEngine::StopReport() {
    if (Report != nullptr) Report->SetTerminated(true);
}

// --- outline and prepared pages -----------------------------------------------------------------------

int TvekCustomOutline::GetCount() {
    vekServiceAbstract("GetCount");
}
void TvekCustomOutline::AddItem(const QString&, int) {
    vekServiceAbstract("AddItem");
}
void TvekCustomOutline::LevelDown(int) {
    vekServiceAbstract("LevelDown");
}
void TvekCustomOutline::LevelRoot() {
    vekServiceAbstract("LevelRoot");
}
void TvekCustomOutline::LevelUp() {
    vekServiceAbstract("LevelUp");
}
void TvekCustomOutline::GetItem(int, QString&, int&, int&) {
    vekServiceAbstract("GetItem");
}
void TvekCustomOutline::ShiftItems(TvekXMLItem*, int) {
    vekServiceAbstract("ShiftItems");
}
TvekXMLItem* TvekCustomOutline::GetCurPosition() {
    vekServiceAbstract("GetCurPosition");
}
TvekCustomEngine* TvekCustomOutline::Engine() const {
    return PreviewPages != nullptr ? PreviewPages->Engine : nullptr;
}

TvekCustomPreviewPages::~TvekCustomPreviewPages() = default;
int TvekCustomPreviewPages::GetCount() {
    vekServiceAbstract("GetCount");
}
void TvekCustomPreviewPages::Clear() {
    vekServiceAbstract("Clear");
}
void TvekCustomPreviewPages::Initialize() {
    vekServiceAbstract("Initialize");
}
int TvekCustomPreviewPages::GetLogicalPageNo() {
    vekServiceAbstract("GetLogicalPageNo");
}
int TvekCustomPreviewPages::GetLogicalTotalPages() {
    vekServiceAbstract("GetLogicalTotalPages");
}
bool TvekCustomPreviewPages::Print() {
    vekServiceAbstract("Print");
}
bool TvekCustomPreviewPages::Export(TComponent*) {
    vekServiceAbstract("Export");
}

// --- compressor and crypter ---------------------------------------------------------------------------

TvekCustomCompressor::TvekCustomCompressor(TComponent* AOwner, TvekCompressorFactory Factory)
    : TComponent(AOwner), FOldCompressor(CompressorClass) {
    CompressorClass = std::move(Factory);
}

TvekCustomCompressor::~TvekCustomCompressor() {
    CompressorClass = FOldCompressor;
    Stream.reset();
    if (!FTempFile.isEmpty()) QFile::remove(FTempFile);
}

void TvekCustomCompressor::CreateStream() {
    if (IsVK3File || Report == nullptr || !Report->EngineOptions()->UseFileCache) {
        Stream = std::make_unique<TMemoryStream>();
        return;
    }
    FTempFile = vekCreateTempFile(Report->EngineOptions()->TempDir);
    Stream = std::make_unique<TFileStream>(FTempFile, fmCreate);
}

bool TvekCustomCompressor::Decompress(TStream*) {
    vekServiceAbstract("Decompress");
}
void TvekCustomCompressor::Compress(TStream*) {
    vekServiceAbstract("Compress");
}

TvekCustomCrypter::TvekCustomCrypter(TComponent* AOwner, TvekCrypterFactory Factory) : TComponent(AOwner) {
    CrypterClass = std::move(Factory);
}

void TvekCustomCrypter::CreateStream() {
    Stream = std::make_unique<TMemoryStream>();
}
bool TvekCustomCrypter::Decrypt(TStream*, const QByteArray&) {
    vekServiceAbstract("Decrypt");
}
void TvekCustomCrypter::Crypt(TStream*, const QByteArray&) {
    vekServiceAbstract("Crypt");
}
