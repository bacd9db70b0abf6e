// The payload of a program file: everything but its Authenticode signature.
// Plain computation, no platform.
//
// A signing tool keeps the signature in the certificate table, which it
// appends at the very end of the file and names in the PE optional header's
// security data directory (entry 4; its "address" is a file position, not a
// relative virtual address). It also rewrites the optional header's checksum
// field. Every other byte stays as it was: the program image and whatever was
// appended to it (the distribution block and the catalogue), which readers
// therefore find before the certificate table, at the payload's end.
//
// Before it appends the table a signing tool pads the file with zeros to a
// multiple of 8 bytes; a payload whose length is such a multiple is signed
// without padding, so what was appended still ends where the table begins.
//
// The payload ends:
//   - at the certificate table's start when the security directory is set
//     (its size is not 0) and the table ends at the file's end;
//   - at the file's end when the file is not a PE image, has no security
//     directory, or the directory's size is 0.
// A table larger than the file, one that does not end at the file's end, or
// one that starts inside the program image (its headers or the raw data of a
// section) makes the file damaged.
#pragma once

#include <cstdint>
#include <string>

#include "format/file_reader.h"

constexpr uint32_t PeSecurityDirectory = 4;     // index of the certificate table's data directory
constexpr uint32_t PeChecksumFieldSize = 4;     // the optional header's checksum field
constexpr uint32_t PeDirectoryEntrySize = 8;    // a data directory entry: position and size
constexpr uint32_t SignaturePadding = 8;        // signing tools pad the file to a multiple of this

// Why a program file's payload could not be found.
enum class PayloadFault {
  None,
  ReadFailed,      // the headers or the section table could not be read, or it states more than PeMaxSections
  TableTooLarge,   // the certificate table is larger than the file
  TableElsewhere,  // it does not end at the file's end
  TableOverlaps,   // it starts inside the program image
};

struct PayloadPlace {
  PayloadFault fault = PayloadFault::None;
  std::string reason;       // on a fault: one line saying what is wrong
  uint64_t end = 0;         // the payload's length: where the certificate table begins, else the file size
  bool pe = false;          // a PE image whose optional header holds the security directory
  uint64_t checksumAt = 0;       // when pe: file position of the checksum field
  uint64_t securityEntryAt = 0;  // when pe: file position of the security directory entry
  uint64_t tableAt = 0;          // when signed: the certificate table's file position
  uint32_t tableSize = 0;        // its size in bytes; 0 when the file is not signed
  bool Ok() const { return fault == PayloadFault::None; }
  bool Signed() const { return tableSize != 0; }
};

// The zeros (0 to 7) that make a payload of `length` bytes a multiple of 8
// long, put between a program image and what is appended to it, so that a
// signing tool adds no padding after the appended bytes.
constexpr uint32_t SignaturePaddingFor(uint64_t length) {
  return static_cast<uint32_t>((SignaturePadding - length % SignaturePadding) % SignaturePadding);
}
static_assert(SignaturePaddingFor(5148) == 4 && SignaturePaddingFor(5152) == 0, "up to the next multiple of 8");

// Finds the payload of a file of `fileSize` bytes (see above). A file that is
// too short for a PE image, does not begin with "MZ", or whose header is not
// a PE32 or PE32+ header reaching the security directory is no PE: its
// payload is the whole file and it is not signed.
PayloadPlace LocatePayload(uint64_t fileSize, const FileReader& read);
