// Builds the report of the template named on the command line and prints its page count.
#include "core/report/vekReport.h"
#include "init/vekInitialize.h"
#include <QtWidgets/QApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication App(argc, argv);
    vekora::vekInitialize();
    vekora::TvekReport Report(nullptr);
    if (argc < 2 || !Report.LoadFromFile(QString::fromLocal8Bit(argv[1])) || !Report.PrepareReport())
        return 1;
    std::printf("%d\n", Report.PreviewPages()->Count());
    return 0;
}
