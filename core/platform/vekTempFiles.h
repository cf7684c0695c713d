#pragma once
// The temporary files GetTempFile makes, for a program that ends without freeing their owners.

namespace vekora {

// Removes every file GetTempFile made in this process that is still there, open or not, and returns
// how many. Only for a program about to end without freeing the objects that own them.
int vekRemoveTempFiles();
// As vekRemoveTempFiles, for a process that is ending: no temporary file is made afterwards (GetTempFile
// raises), so none made by another thread meanwhile is left behind.
int vekEndTempFiles();

// Removes what processes of this program that no longer run (killed ones) left: GetTempFile's files and
// the hidden temporaries of the output writers, those their records list and only this user's. Returns
// how many went. Files of a process that still runs, and files merely named like ours, are kept.
int vekRemoveStaleTempFiles();

} // namespace vekora
