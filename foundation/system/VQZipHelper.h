#pragma once
// Compression and decompression of streams and files in the zlib (RFC 1950) and gzip (RFC 1952)
// formats. The document-model configuration file compresses with kind 1 and recognises a
// compressed file by its first bytes.

#include "foundation/base/Classes.h"
#include "foundation/base/SysUtils.h"

#include <QString>

// Raised for a compression kind other than the four below.
ORL_DECLARE_EXCEPTION(EVQInvalidCompressionException, Exception)

inline constexpr const char16_t* SInvalidCompression = u"Ungültige Kompression angegeben";

// Compression kinds. The three zlib kinds differ only in the level field of their header; the
// deflate data itself is the same.
inline constexpr int kZLibCompressionDefault = 0;  // header 78 9C
inline constexpr int kZLibCompressionMax = 1;      // header 78 DA
inline constexpr int kZLibCompressionFast = 2;     // header 78 01
inline constexpr int kGZipCompression = 3;         // gzip member, 1F 8B 08 ...

// Writes the compressed form of source, from its position to its end, to dest's position.
// EVQInvalidCompressionException for an unknown kind (nothing is written then).
void CompressStream(TStream& source, TStream& dest, int kind);
// Replaces the stream's whole content by its compressed form; position 0 afterwards.
void CompressMemoryStream(TMemoryStream& stream, int kind);
// Replaces an existing file by its compressed form; nothing when the file does not exist.
void CompressFile(const QString& fileName, int kind);

// Recognition by the first bytes from the stream's position, which stays where it was.
bool IsZLibStream(TStream& stream);  // 78 01, 78 9C or 78 DA
bool IsGZipStream(TStream& stream);  // 1F 8B 08
bool IsCompressedStream(TStream& stream);

// Decompress from the source's position and append to dest. On success the source stands after
// the compressed data; on failure (not compressed, damaged, checksum wrong, preset dictionary)
// the result is false, the source is back where it was and dest is untouched. Never raise.
bool ZLibDecompress(TStream& source, TStream& dest);
bool GZipDecompress(TStream& source, TStream& dest);
// Tries gzip and zlib, gzip first when asked, each attempt from the same start; isGZip tells
// which format succeeded.
bool DecompressStream(TStream& source, TStream& dest, bool gzipFirst, bool& isGZip);
// Replaces the stream's content by its decompressed form (position 0) and returns true, or
// leaves it unchanged and returns false.
bool DecompressMemoryStream(TMemoryStream& stream, bool gzipFirst);
