#pragma once
// A report given a settings file of its own makes it the process's settings file. A test rig that does
// so holds one of these before its temporary folder, so that when the rig goes the process's file is the
// one it was again: later designers would otherwise write into the removed folder and make it anew.

#include "core/platform/vekForm.h"
#include <QtCore/QString>

namespace vek_test {

struct TIniFileScope {
    QString Saved = vekora::vekIniFileName();
    TIniFileScope() = default;
    TIniFileScope(const TIniFileScope&) = delete;
    TIniFileScope& operator=(const TIniFileScope&) = delete;
    ~TIniFileScope() {
        vekora::vekSetIniFileName(Saved == vekora::vekDefaultIniFileName() ? QString() : Saved);
    }
};

} // namespace vek_test
