#pragma once
// Compression of a whole stream in the zlib format, for the PDF content streams and the ZIP writer.

#include "rtl/Streams.h"
#include "rtl/SysUtils.h"

namespace vekora {

enum TZCompressionLevel { zcNone, zcFastest, zcDefault, zcMax };

// A failure inside zlib while compressing.
VEK_DECLARE_EXCEPTION(EZCompressionError, Exception)

// Compresses Source from its first byte to its end (whatever its position; it ends at its end) into
// Dest at Dest's position: zlib header, deflate data, Adler-32 trailer. Nothing else is written.
void vekDeflateStream(TStream* Source, TStream* Dest, TZCompressionLevel Level);

} // namespace vekora
