// Entry point of every test program: a headless application, pinned locale and number settings so that
// results never depend on the machine, and a home folder of its own, so that what the designer and the
// demo keep in the user's home (their settings file) stays out of the real one.

#include "rtl/SysUtils.h"
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <clocale>
#include <cstdlib>
#include <gtest/gtest.h>
#ifdef VEKORA_TEST_INITIALIZE
#include "init/vekInitialize.h"
#endif

using namespace vekora;

int main(int argc, char** argv) {
    const QTemporaryDir Home(QDir::tempPath() + QStringLiteral("/vekora-test-home-XXXXXX"));
    if (Home.isValid()) setenv("HOME", QFile::encodeName(Home.path()).constData(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("TZ", "UTC", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    QLocale::setDefault(QLocale::c());
    QApplication app(argc, argv);
    FormatSettings = TFormatSettings::Invariant();
#ifdef VEKORA_TEST_INITIALIZE
    vekInitialize();
#endif
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
