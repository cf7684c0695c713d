#pragma once
// The temporary files GetTempFile makes, for a program that ends without freeing their owners.

namespace vekora {

// Removes every file GetTempFile made in this process that is still there, open or not, and returns
// how many. Only for a program about to end without freeing the objects that own them.
int vekRemoveTempFiles();

} // namespace vekora
