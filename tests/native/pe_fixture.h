// Hand-made PE files for the tests of signed distributions: a minimal PE32
// or PE32+ program (512 bytes of headers, one section of 512 bytes of raw
// data that returns at once) that signing tools accept, the same with a
// product record as the Windows builds carry it, and a stand-in for what a
// signing tool does to a file.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include <string>

#include "format/pe_image.h"
#include "format/pe_payload.h"
#include "format/product_record.h"
#include "qm_product.h"

namespace pefix {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t PeAt = 0x40;           // the PE signature follows the DOS header
constexpr uint32_t OptionalAt = PeAt + 24;
constexpr uint32_t HeadersSize = 0x200;
constexpr uint32_t SectionRawAt = 0x200;
constexpr uint32_t SectionRawSize = 0x200;
constexpr uint32_t ImageEnd = SectionRawAt + SectionRawSize;
constexpr uint32_t ChecksumAt = OptionalAt + 64;

inline void Put16(Bytes& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

inline void Put32(Bytes& b, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) b[at + static_cast<size_t>(k)] = static_cast<uint8_t>(v >> (8 * k));
}

inline uint32_t SecurityEntryAt(bool plus) { return OptionalAt + (plus ? 112 : 96) + 4 * 8; }

// The program: headers, then the section.
inline Bytes MinimalPe(bool plus = false) {
  Bytes pe(ImageEnd, 0);
  pe[0] = 'M';
  pe[1] = 'Z';
  Put32(pe, 0x3C, PeAt);
  std::memcpy(pe.data() + PeAt, "PE\0\0", 4);
  const uint32_t optionalSize = plus ? 240 : 224;
  Put16(pe, PeAt + 4, plus ? 0x8664 : 0x14C);  // machine
  Put16(pe, PeAt + 6, 1);                      // one section
  Put16(pe, PeAt + 20, optionalSize);
  Put16(pe, PeAt + 22, plus ? 0x0022 : 0x0102);  // executable; 32-bit or large-address aware
  const size_t o = OptionalAt;
  Put16(pe, o, plus ? 0x20B : 0x10B);
  pe[o + 2] = 1;                     // linker version
  Put32(pe, o + 4, SectionRawSize);  // size of code
  Put32(pe, o + 16, 0x1000);         // entry point
  Put32(pe, o + 20, 0x1000);         // base of code
  if (plus) {
    Put32(pe, o + 24, 0x40000000);   // image base (low half; high half 1: 0x140000000)
    Put32(pe, o + 28, 1);
  } else {
    Put32(pe, o + 24, 0x2000);       // base of data
    Put32(pe, o + 28, 0x400000);     // image base
  }
  Put32(pe, o + 32, 0x1000);         // section alignment
  Put32(pe, o + 36, 0x200);          // file alignment
  Put16(pe, o + 40, 4);              // operating system version 4.0
  Put16(pe, o + 48, 4);              // subsystem version 4.0
  Put32(pe, o + 56, 0x2000);         // size of image
  Put32(pe, o + 60, HeadersSize);
  Put16(pe, o + 68, 2);              // Windows GUI
  const size_t stack = o + 72;
  if (plus) {
    Put32(pe, stack, 0x100000);
    Put32(pe, stack + 8, 0x1000);
    Put32(pe, stack + 16, 0x100000);
    Put32(pe, stack + 24, 0x1000);
    Put32(pe, o + 108, 16);          // data directories
  } else {
    Put32(pe, stack, 0x100000);
    Put32(pe, stack + 4, 0x1000);
    Put32(pe, stack + 8, 0x100000);
    Put32(pe, stack + 12, 0x1000);
    Put32(pe, o + 92, 16);
  }
  const size_t section = o + optionalSize;
  std::memcpy(pe.data() + section, ".text", 5);
  Put32(pe, section + 8, 0x1000);    // virtual size
  Put32(pe, section + 12, 0x1000);   // virtual address
  Put32(pe, section + 16, SectionRawSize);
  Put32(pe, section + 20, SectionRawAt);
  Put32(pe, section + 36, 0x60000020);  // code, execute, read
  pe[SectionRawAt] = 0xC3;           // ret
  return pe;
}

// The names of the product description the build was made for.
inline ProductNames BuildsNames() {
  return {QM_ProductName,        QM_MainExeName, QM_FirstVolumeName, QM_ArchiveName,      QM_ShellProgramName,
          QM_RegistryScriptName, QM_DriverName,  QM_TaskManagerName, QM_WindowsHelperName};
}

// A product that no description of the build names: other names, other
// file names.
inline ProductNames OtherProductsNames() {
  return {"Ostrel Works", "OSTREL.EXE", "OSTREL.001", "OSTREL._AR", "OSHELL.EXE",
          "OSTREL.REG",   "OSDRV.SYS",  "OSTASK.EXE", "OSTREL$$$.EXE"};
}

// Where RecordPe puts its resource section, and the parts of its tree.
constexpr uint32_t ResourceRva = 0x2000;
constexpr uint32_t ResourceRawAt = ImageEnd;
constexpr uint32_t ResourceDataEntryAt = 0x48;  // in the section
constexpr uint32_t ResourceDataAt = 0x58;
// The resource section's header in RecordPe: after the first section's.
inline uint32_t ResourceSectionAt(bool plus = false) { return OptionalAt + (plus ? 240 : 224) + 40; }

// MinimalPe with a second section, the resource tree, holding `data` as
// the resource RT_RCDATA / `id` (language 0x409), as the resource compiler
// lays it out: the type, id and language directories, the data entry,
// then the data.
inline Bytes RecordPe(const std::string& data = ProductRecordText(BuildsNames()), uint32_t id = ProductRecordId,
                      bool plus = false) {
  Bytes pe = MinimalPe(plus);
  const uint32_t treeSize = ResourceDataAt + static_cast<uint32_t>(data.size());
  const uint32_t rawSize = (treeSize + 0x1FF) / 0x200 * 0x200;
  pe.resize(ResourceRawAt + rawSize, 0);
  Bytes tree(rawSize, 0);
  const auto directory = [&tree](uint32_t at, uint32_t key, uint32_t target) {
    Put16(tree, at + 14, 1);  // one numbered entry
    Put32(tree, at + 16, key);
    Put32(tree, at + 20, target);
  };
  directory(0x00, PeResourceTypeRcdata, 0x80000000u | 0x18);
  directory(0x18, id, 0x80000000u | 0x30);
  directory(0x30, 0x409, ResourceDataEntryAt);
  Put32(tree, ResourceDataEntryAt, ResourceRva + ResourceDataAt);
  Put32(tree, ResourceDataEntryAt + 4, static_cast<uint32_t>(data.size()));
  std::memcpy(tree.data() + ResourceDataAt, data.data(), data.size());
  std::memcpy(pe.data() + ResourceRawAt, tree.data(), tree.size());

  Put16(pe, PeAt + 6, 2);  // two sections
  Put32(pe, OptionalAt + 56, ResourceRva + (rawSize + 0xFFF) / 0x1000 * 0x1000);  // size of image
  const uint32_t directories = OptionalAt + (plus ? 112 : 96);
  Put32(pe, directories + 8 * PeResourceDirectory, ResourceRva);
  Put32(pe, directories + 8 * PeResourceDirectory + 4, treeSize);
  const size_t section = ResourceSectionAt(plus);
  std::memcpy(pe.data() + section, ".rsrc", 5);
  Put32(pe, section + 8, treeSize);     // virtual size
  Put32(pe, section + 12, ResourceRva);
  Put32(pe, section + 16, rawSize);
  Put32(pe, section + 20, ResourceRawAt);
  Put32(pe, section + 36, 0x40000040);  // initialised data, read
  return pe;
}

// An installer for the packer's tests: RecordPe with the build's record,
// filled up to `size` bytes.
inline Bytes StandInInstaller(size_t size = 4096) {
  Bytes pe = RecordPe();
  if (pe.size() < size) pe.resize(size, 'I');
  return pe;
}

inline void SetSecurityEntry(Bytes& pe, uint32_t at, uint32_t size, bool plus = false) {
  Put32(pe, SecurityEntryAt(plus), at);
  Put32(pe, SecurityEntryAt(plus) + 4, size);
}

// What a signing tool does: zeros up to a multiple of 8 bytes, then a
// certificate table of `tableSize` bytes named by the security directory,
// and a new header checksum.
inline void SignByHand(Bytes& pe, uint32_t tableSize = 1496, bool plus = false) {
  pe.resize((pe.size() + SignaturePadding - 1) / SignaturePadding * SignaturePadding, 0);
  const uint32_t at = static_cast<uint32_t>(pe.size());
  for (uint32_t k = 0; k < tableSize; ++k) pe.push_back(static_cast<uint8_t>(0x30 + k * 13));
  SetSecurityEntry(pe, at, tableSize, plus);
  Put32(pe, ChecksumAt, 0x00C0FFEEu);
}

inline FileReader Over(const Bytes& file) {
  return [&file](uint64_t at, uint8_t* buffer, uint32_t count) {
    if (at > file.size() || count > file.size() - at) return false;
    std::memcpy(buffer, file.data() + at, count);
    return true;
  };
}

}  // namespace pefix
