#pragma once
// The generator of the demo's files: the sample tables of the Data folder and the sample templates.

#include <QtCore/QString>

namespace vekora {

class TDataModule3;

// Writes the nine data packets into DataDir.
void vekDemoWriteData(const QString& DataDir);
// Writes every sample template ("<number>.vk3") into Dir; the templates name the module's datasets.
void vekDemoWriteTemplates(const QString& Dir, TDataModule3* Data);
// The samples of the cross-tab, chart and dialog objects, each group in a file of its own.
void vekDemoWriteCrossTabTemplates(const QString& Dir, TDataModule3* Data);
void vekDemoWriteChartTemplates(const QString& Dir, TDataModule3* Data);
void vekDemoWriteDialogTemplates(const QString& Dir, TDataModule3* Data);

} // namespace vekora
