#pragma once
// Writing output files safely. Every writer of the library goes through these: what a write may replace
// (symbolic links are followed; devices, FIFOs and folders are never replaced, and a read-only file is
// refused also for root), and the temporaries a new output is written to before it takes the old one's
// place in one rename, so a failed or killed write loses nothing and leaves nothing behind.

#include "rtl/Streams.h"
#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <map>
#include <memory>
#include <vector>

namespace vekora {

// The file that writing FileName replaces or creates: symbolic links are followed to the file they name
// (also to one that does not exist yet), except, as the kernel's protection of such links has it, a link
// in a sticky folder anyone may write to (/tmp) that belongs neither to this user nor to the folder's
// owner. Raises EFOpenError naming FileName for such a link, when its folder does not
// exist, when the name is a folder or anything but a regular file (a device, a FIFO, a socket), or when
// an existing file is not writable: "Existing file "x" is not writable". A file without any write
// permission bit counts as not writable also for root, whom the system itself would let through.
QString ResolveOutputFile(const QString& FileName);

// A new file's content, written to a temporary beside the file it replaces and moved into that file's
// place by Commit, with the old file's mode (and owner, as far as the user may keep it). Until then the
// old file stays as it was; a stream destroyed without Commit leaves nothing. The temporary is unnamed
// where the file system allows it, so even a killed process leaves nothing; elsewhere it has a hidden
// name ending in ".vektmp-PID-XXXXXX", which a run after a killed one removes (RemoveStaleTemporaries).
class TSafeFileStream : public TFileStream {
    VEK_CLASS(TSafeFileStream, TFileStream)
public:
    // Raises EFOpenError as ResolveOutputFile does, or when the temporary cannot be made.
    explicit TSafeFileStream(const QString& AFileName);
    ~TSafeFileStream() override;

    // Raises EWriteError naming the file when it cannot take the old file's place; the old file stays.
    void Commit();
    // The file that Commit replaces (FileName with its links followed).
    const QString& Target() const { return FTarget; }

private:
    struct TOpened {
        int Handle;
        QString Target;
        QByteArray TempName;
    };
    TSafeFileStream(const QString& AFileName, TOpened Opened);
    static TOpened OpenTemporary(const QString& AFileName);

    QString FTarget;
    QByteArray FTempName; // empty while the temporary has no name
    bool FDone = false;
};

// Several outputs that replace their old versions together (the pages of a picture export, a document
// with its folder of pictures): each is written under a staged name and all take their places at
// Commit. A set destroyed without Commit leaves the old outputs as they were and nothing else.
class TSafeFileSet {
public:
    TSafeFileSet();
    ~TSafeFileSet();
    TSafeFileSet(const TSafeFileSet&) = delete;
    TSafeFileSet& operator=(const TSafeFileSet&) = delete;

    // The name to write FileName's new content to, checked as ResolveOutputFile does. Adding the same
    // file again gives the same name.
    QString AddFile(const QString& FileName);
    // A folder whose whole new content is written into the returned staged folder (with a final "/");
    // at Commit it replaces the old folder and everything in it. Only the folder itself is made: its
    // parent must exist.
    QString AddFolder(const QString& FolderName);
    // The staged name of a path inside an added folder or of an added file; Path itself otherwise.
    QString StagedName(const QString& Path) const;
    // Moves folders first, then files, into their places; a file added but never written keeps its
    // old version. Raises EWriteError naming the output that could not be moved.
    void Commit();
    bool IsEmpty() const { return FFiles.empty() && FFolders.empty(); }

private:
    struct TStaging;
    struct TEntry {
        QString Name;      // as the writer gave it
        QByteArray Target; // links followed
        QByteArray Staged;
        TStaging* Staging; // the folder entry's own staged folder; nil for files
    };
    TStaging& FilesStagingIn(const QByteArray& Folder);
    [[noreturn]] void Fail(const TEntry& Entry, int Error);

    std::vector<std::unique_ptr<TStaging>> FStagings;
    std::map<QByteArray, TStaging*> FFileStagings; // by folder
    std::vector<TEntry> FFiles;
    std::vector<TEntry> FFolders;
};

// A private scratch folder (with a final "/") in the system's temporary folder, removed with everything
// in it when the object goes; one left by a killed process is removed by the next one that makes one.
class TTemporaryFolder {
public:
    TTemporaryFolder();
    ~TTemporaryFolder();
    TTemporaryFolder(const TTemporaryFolder&) = delete;
    TTemporaryFolder& operator=(const TTemporaryFolder&) = delete;
    const QString& Path() const { return FPath; }

private:
    QString FPath;
    int FLock = -1;
};

// Removes what runs of this program that ended without cleaning up (killed ones) left: the temporaries
// they listed in their records as they made them, wherever those are, and only those still the very
// files they made. A file merely named like a temporary is never touched. Once per folder of records and
// process; writers call it themselves. Returns how many went.
int RemoveStaleTemporaries();

// Lists a temporary file or folder another part of the library made (Fd open on it, named Path) in this
// process's record, so that it is removed after a kill.
void RecordTemporary(int Fd, const QByteArray& Path);

// Drops this process's record once nothing it lists is left: for a process about to end, also one that
// ends without freeing its objects. A record that still lists a temporary is kept for the next run.
void EndTemporaryRecord();

// Removes every hidden temporary this process made that is still there, files and folders, whoever
// owns them, then ends the record: for a process about to end on a signal, which frees no objects.
void RemoveOwnTemporaries();

} // namespace vekora
