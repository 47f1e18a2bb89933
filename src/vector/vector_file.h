// The vector file (*.vec) and its index file (*.idx).
//
// Vector file: the 272-byte VectorFileHeader; when the header's locatePointCount is
// 5 or more, the two 400-byte locating blocks; then the record block byte for byte.
// Index file: the tile index region byte for byte (its used size). Both are plain
// little-endian byte images without magic number or checksum; an index file only
// means something together with the vector file saved with it, so it is checked
// against the records before use and rebuilt when the check fails.
//
// Saves write a temporary file beside the target and rename it into place, so a
// failed save leaves the old file as it was.
#pragma once

#include <string>

#include "vector/vec_error.h"

namespace kestrik {

class Operator;
class VectorStore;

// The text shown when the vector file cannot be opened for writing.
inline constexpr const char* kVectorReadOnlyText = "Can't open vector file!\n Vector file is read only!";

// Path with its last three characters replaced (map.tif -> map.vec); "" when the
// path is shorter than three characters.
std::string replaceExtension3(const std::string& path, const char* ext3);
// Path with its last character replaced by '1' (map.vec -> map.ve1).
std::string backupPathOf(const std::string& path);

// Reads the vector file into the store (header, locating blocks, records). A file
// that cannot be opened for writing starts an empty sheet with a new header (and,
// when it exists read-only, a message to `op`); returns 0 then. Codes: 2 short read,
// 5 a header whose sheet is too large for the tile index, 8 a block past the region.
// On a failure the store holds a new header and no records. Bytes from an unknown
// kind byte on are not records and are left out of the block.
VecErrorCode OpenVector(VectorStore& store, const std::string& path, Operator* op);
// Reads the index file, checks it against the records and takes it when sound;
// rebuilds the index when the file is missing, empty or fails the check. Code 8
// when the file is larger than the region or the rebuild cannot commit.
VecErrorCode OpenIndex(VectorStore& store, const std::string& path);
// Writes header, locating blocks (count 5 or more) and the used record block.
// Code 1 when the file cannot be created, 2 when a write fails.
VecErrorCode SaveVector(const VectorStore& store, const std::string& path);
// Writes the used index region, only when both the index and the record block are
// nonempty (else nothing is written and 0 returned).
VecErrorCode SaveIndex(const VectorStore& store, const std::string& path);
// Writes the vector file at `path` and its index file beside it (the last three
// characters of the path replaced by "idx"); the first failure's code.
VecErrorCode SaveVectorAndIndex(const VectorStore& store, const std::string& path);
// Renames the vector file and its index file to their backup names, deleting older
// backups first. False when the vector file could not be renamed.
bool MakeBackup(const std::string& vectorPath);
// keep: deletes the backups. Otherwise (undo) deletes the current files and renames
// the backups back.
void EndBackup(const std::string& vectorPath, bool keep);

}  // namespace kestrik
