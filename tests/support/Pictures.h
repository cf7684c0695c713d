#pragma once
// Pictures that tests take for a person to look at. They are written only when VEKORA_EDITOR_SCREENSHOTS
// names a folder, and then into it: a plain test run leaves nothing behind.

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QString>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

namespace vek_test {

// The folder the pictures go to; empty when none is asked for.
inline QString PictureFolder() {
    return qEnvironmentVariable("VEKORA_EDITOR_SCREENSHOTS");
}

// Writes Picture as a PNG named like the file part of Name into the picture folder; true when it was
// written or no folder is asked for.
template <class TPicture> bool SavePicture(const TPicture& Picture, const QString& Name) {
    const QString Folder = PictureFolder();
    if (Folder.isEmpty()) return true;
    QDir().mkpath(Folder);
    return Picture.save(QDir(Folder).filePath(QFileInfo(Name).fileName()), "PNG");
}

} // namespace vek_test
