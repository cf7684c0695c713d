#pragma once
// Standard output as the file a command writes: "-o -", or a name of the very file standard output is
// (/dev/stdout on a pipe). The writers replace a file by renaming a new one over it, which a pipe cannot
// take, so such an output is written to a file in a private folder first and then copied to the stream.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QTemporaryDir>
#include <memory>

namespace vekora {

// Whether Output names the command's standard output: "-", or a path of the file standard output is.
bool vekCliIsStandardOutput(const QString& Output);

// Writes Bytes to standard output; the error text, empty on success.
QString vekCliWriteStandardOutput(const QByteArray& Bytes);

class TvekCliOutput {
public:
    // Output as the command line gives it; Suffix the extension of the file the command writes.
    TvekCliOutput(const QString& Output, const QString& Suffix);
    ~TvekCliOutput();

    bool ToStream() const { return FStream; }
    // The file to write: Output itself, or the file in the private folder.
    const QString& FileName() const { return FFileName; }
    // With a stream: copies the one file written to standard output and removes the private folder.
    // The error text when the command wrote several files (pictures of several pages, a document with
    // its folder of pictures), none, or the copy failed. Without a stream: empty, nothing done.
    QString Finish();

private:
    std::unique_ptr<QTemporaryDir> FFolder;
    QString FFileName;
    bool FStream = false;
};

} // namespace vekora
