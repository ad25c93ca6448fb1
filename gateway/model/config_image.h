#pragma once
// The gateway configuration image "config.cfg": 288 bytes, numbers big-endian,
// the raw blocks carried unchanged from the last parsed image into the next
// built one. One walk over the layout serves both directions, so Build and
// Parse cannot disagree about an offset.
#include <cstddef>
#include <cstdint>

class DuxConfig;

inline constexpr size_t kConfigImageSize = 288;
inline constexpr size_t kConfigImageBufferSize = 1024;
// Bytes of spec-block values per side.
inline constexpr size_t kConfigImageValueArea = 20;
inline constexpr size_t kConfigImageProductVersionOffset = 170;

// A spec block whose value is not 1, 2 or 4 bytes (detail: side, option, size).
inline constexpr uint32_t kImageErrBlockSize = 21;

// Writes the image in offset order. A field that does not fit in capacity is
// skipped (PLT_LOC_ERR_BUFFER_TOO_SMALL) and the others are still written. A
// spec block whose size is not 1, 2 or 4 records kImageErrBlockSize and ends
// that side's values: the rest of its 20-byte area is zero, every later field
// stands at its offset, but the build fails (such an image must not be sent).
// Only blocks 0 to 4 have values. *written: the bytes written (288 when whole).
bool BuildConfigImage(const DuxConfig& config, uint8_t* buffer, size_t capacity, size_t* written);

// Reads an image into config: module and gateway image fields, then for each
// side the spec file and "type.txt" record of its new type from dataFolder
// (null: beside the program; a side whose files are missing gets an empty spec
// file or default names, but a spec file that is there and cannot be used ends
// the parse with kSpecErrUnusable, its detail naming side and file), the
// catalogue sizes when that new type has fixed
// sizes, the spec-block values (checked against each block's range and
// alternatives, else its default; values without a block become 0), the
// network-specific words and the MAC and master flags of the type. A read beyond
// length is skipped (PLT_LOC_ERR_BUFFER_TOO_SMALL, field unchanged) and parsing
// goes on; a block size other than 1, 2, 4 ends it (kImageErrBlockSize).
// False on either. *consumed: how far the image was read.
bool ParseConfigImage(const uint8_t* bytes, size_t length, DuxConfig* config, const char* dataFolder,
                      size_t* consumed);

// What upload and import call: an image of any length but 288 bytes is not a
// gateway's (PLT_LOC_ERR_CFG_NOT_VALID), and a data folder (null: beside the
// program) that does not exist is refused (PLT_LOC_ERR_NOT_FOUND with the
// folder); either way config stays untouched.
bool ImportConfigImage(const uint8_t* bytes, size_t length, DuxConfig* config, const char* dataFolder);

// The big-endian 16-bit product version at offset 170.
bool ReadImageProductVersion(const uint8_t* bytes, size_t length, uint32_t* version);
