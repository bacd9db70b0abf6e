// The distribution packer behind mkdist: builds, checks and lists the disks
// of a product distribution.
//
// A distribution is a folder holding disk1/ .. diskN/ (N at most 6). disk1/
// holds SETUP.EXE, the installer followed by the distribution block and the
// file catalogue (format/dist_block.h, format/catalog_format.h), and the
// first archive volume; diskK/ holds volume K (VolumeFileName). The
// volumes are consecutive slices of one bare LZHUF stream, the archive, whose
// unpacked stream is the main executable followed by every other file of the
// product folder in ascending order of their upper-cased names.
//
// With a sign command (tools/mkdist/sign.h) SETUP.EXE is signed once the
// block and the catalogue are appended, and our added uninstaller once the
// catalogue is appended, before it is packed; readers find the catalogue
// before the certificate table (format/pe_payload.h). The maker's own
// programs, a product's own UnInstal.Exe among them, are packed as they are.
//
// The product's names (its main executable, the first volume's name, the
// files the desktop options need) are those of the product record that the
// installer carries (format/product_record.h), never mkdist's own build
// settings: one mkdist packs the installer of any product.
//
// Every name and path put into a message is escaped (EscapedText): a message
// is always one line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "format/catalog_format.h"
#include "format/dist_block.h"
#include "format/pe_payload.h"
#include "format/product_record.h"

namespace packer {

constexpr int MaxVolumes = MaxDistVolumes;

// Bad input or a failed step; what() is one line for the user.
struct PackError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct BuildOptions {
  std::filesystem::path installer;  // the installer executable
  std::filesystem::path product;    // the product folder: the main executable and the files to catalogue
  std::filesystem::path output;     // the distribution folder to make
  int disks = 0;                    // the number of volumes, or 0 when volumeSize decides
  // When disks is 0: the most that a disk folder holds, in bytes; disk 1
  // holds SETUP.EXE (signed, with a sign command) beside the first volume.
  uint64_t volumeSize = 0;
  bool force = false;               // replace an output folder that holds an earlier distribution
  std::string signCommand;          // signs SETUP.EXE and our added uninstaller (SignProgram); "" signs nothing
  // Our uninstaller (UnInstal.Exe of the Windows build), put into the
  // product when the product folder has no UnInstal.Exe of its own; empty:
  // nothing is added.
  std::filesystem::path uninstaller;
  // Called now and then while the archive is coded, with bytes done and in all.
  std::function<void(uint64_t done, uint64_t total)> progress;
};

using FileInfo = CatalogRecord;

struct Summary {
  // The names of the product the installer was built for, from its product
  // record (format/product_record.h): the main executable, the volumes and
  // the files the warnings name are these.
  ProductNames product;
  // List: not empty when the installer has no readable product record, one
  // line saying why (and, for a missing record, that the distribution is
  // older than the record); product then holds only the first volume's name
  // as found in disk1/, and mainExe is empty.
  std::string recordFault;
  std::string mainExe;           // the main executable's name as found
  uint32_t mainSize = 0;         // its length: the first catalogued file's offset
  std::vector<FileInfo> files;   // the catalogue, in stream order
  uint32_t total = 0;            // length of the unpacked stream
  uint64_t installerSize = 0;    // SETUP.EXE, block and catalogue included
  PayloadPlace payload;          // SETUP.EXE's payload: whether it is signed, its certificate table
  std::vector<std::filesystem::path> volumes;  // relative to the distribution folder
  std::vector<uint64_t> volumeSizes;
  uint64_t archiveSize = 0;
  // The distribution block: Present (as written or read, its installer CRC
  // compared), Absent (a distribution made before blocks) or Damaged (List
  // only; Build and Verify throw).
  DistBlockFound block;
  // Build: the folders that killed runs for the same output had left, removed
  // before anything else (TidyLeftovers, tools/mkdist/work_folder.h).
  std::vector<std::filesystem::path> leftoversRemoved;
  // Build: the product folder has an UnInstal.Exe of its own, or our
  // uninstaller was added, the product folder having none.
  bool productUninstaller = false;
  bool uninstallerAdded = false;
  // The file CRC table in front of the block (block version 3): one CRC per
  // catalogued file, in catalogue order; empty for an older block or none.
  std::vector<uint32_t> fileCrcs;
  // Build: one line for each file that an installation option or the
  // completion takes out of the destination by its fixed name
  // (integration/product_files.h) and that the product lacks.
  std::vector<std::string> warnings;
};

// The name of the uninstaller in a product.
constexpr const char* UninstallerFileName = "UnInstal.Exe";

// Our uninstaller as it goes into a product: its image, zero padding (0 to 7
// bytes: the result's length is a multiple of 8, so that a signing tool adds
// none after the catalogue), then UninstallerTail, from which it learns the
// product's files and their CRCs. The one place where the packed
// uninstaller's bytes are made; signing appends a certificate table to them.
std::vector<uint8_t> PackedUninstaller(const std::vector<uint8_t>& image, const std::vector<FileInfo>& files,
                                       uint32_t total, const std::vector<uint32_t>& crcs);
// What ends the packed uninstaller's payload: the file CRC table of `crcs`
// (one per file of `files`, format/file_crcs.h) with the uninstaller's own
// entry set to 0 (a file cannot state its own CRC), then the distribution's
// catalogue (CatalogBytes of `files` and `total`, which list the
// uninstaller itself).
std::vector<uint8_t> UninstallerTail(const std::vector<FileInfo>& files, uint32_t total, std::vector<uint32_t> crcs);
// The size PackedUninstaller gives for an image of `imageSize` bytes and a
// catalogue of `count` files (and so a table of `count` CRCs).
uint64_t PackedUninstallerSize(uint64_t imageSize, size_t count);

// Makes the distribution of options.product for options.installer in
// options.output.
//   Inputs:  the installer, which names its product in its product record;
//            the product folder: its main executable (the record's
//            MainExeName, letter case ignored), every other entry a file with
//            a plain Windows name of at most 49 ASCII characters, no two
//            names alike but for letter case; options.uninstaller is
//            catalogued as UnInstal.Exe (packed, PackedUninstaller; signed in
//            the work folder with the sign command, its catalogue stating its
//            signed size) only when the product has no UnInstal.Exe of its
//            own, which is packed as it is. Trailing separators are ignored.
//   Effects: first removes the folders killed runs for the same output left
//            (TidyLeftovers); codes the files in pieces as they are read
//            (LzhEncoder) straight into disk1's volume, then cuts it into the
//            volumes (options.disks near-equal ones, or as many as it takes for
//            no disk folder to hold more than options.volumeSize bytes, disk
//            1's volume getting what SETUP.EXE leaves; cut again for the
//            signed SETUP.EXE's size), so memory does not grow with the
//            product; writes all
//            into a work folder beside the output (WorkFolder), signs
//            SETUP.EXE there, checks it as Verify does, moves an earlier
//            distribution aside and renames the new one into place, removing
//            the earlier one only once the new one stands. A SIGINT, SIGTERM
//            or SIGHUP while the work folder exists removes it (before, the
//            signal ends the process; after, the run finishes).
//   Results: the Summary; a lacking file that the completion or a desktop
//            option takes by its fixed name is one line of
//            summary.warnings.
//   Failures (PackError; every file that existed before stays as it was):
//            before anything is written, an installer without a readable
//            product record; our uninstaller to add whose record is damaged
//            or names another product (one without a record is packed as it
//            is); a missing installer, product folder,
//            main executable or options.uninstaller (when needed); an
//            installer or uninstaller signed already (the catalogue would
//            follow its certificate table) or with a damaged certificate
//            table; a sign command SignCommandWords cannot split; an
//            unreadable file (named); a bad name; more than 65,535 files; an
//            unpacked stream or archive of 2 GiB or more; more than 6
//            volumes; a SETUP.EXE larger than options.volumeSize (before
//            anything is written when unsigned; signed, once it is signed);
//            an output that is or contains the current folder or the
//            installer, is, contains or lies inside the product folder, is
//            not a folder, or is a folder not empty, unless it holds a
//            distribution alone (disk1 .. disk6 with their volumes and
//            SETUP.EXE) and options.force is set. While packing, a file whose
//            size or time changed while read, that is smaller than when
//            catalogued, or (with our uninstaller, whose CRC table needs a
//            first read) not the same when coded (named); a failed sign
//            command; an uninstaller's or, with options.volumeSize, the
//            installer's signed size that does not settle; a failed check. Interrupted for a signal during the work folder.
Summary Build(const BuildOptions& options);

// Reads disk1/SETUP.EXE (product record, catalogue, distribution block, file
// CRC table, installer CRC) and checks the distribution: an installer
// without a readable product record is refused (List's recordFault), and so is a file without a sound block,
// or with a block of a version before the file CRC table, is refused, as
// the installer refuses one without a block; every volume's size and CRC (a
// damaged or missing disk is named by its number); the catalogue as the
// extraction pass expects it (readable by the installer, files back to back
// in ascending name order after the main executable, ending at the total);
// then the archive, decoded as a stream: it must yield exactly the total
// with the block's CRC and every file its CRC in the table, and decoding
// stops with an error as soon as it asks for more than LzhMaxReadAhead bytes
// past the archive's end. With a product folder every file, the main
// executable included, is compared byte for byte as it is decoded; an
// UnInstal.Exe that the product folder lacks is taken for our added
// uninstaller, of which the table and catalogue at its payload's end
// (UninstallerTail) are compared (it is held whole for that). Memory use
// does not grow with the total otherwise. Throws PackError naming the first
// fault.
Summary Verify(const std::filesystem::path& dist, const std::filesystem::path& product = {});

// Reads the product record, the catalogue, the block, the file CRC table and
// the volume sizes without decoding. Throws PackError when the catalogue
// cannot be read or the first volume is not found; a damaged or missing block
// and a missing or unreadable product record (recordFault; the volumes are
// then those numbered from the one *.001 file in disk1/) are reported in the
// summary.
Summary List(const std::filesystem::path& dist);

// A volume size as given on the command line: a whole number of bytes,
// optionally followed by a unit (B; K, KB or KiB = 1024; M, MB or MiB =
// 1024^2; G, GB or GiB = 1024^3; letter case ignored). Throws PackError for
// anything else, for 0, and for a size of 2^31 bytes or more (no archive is
// that large), the text quoted and escaped.
uint64_t ParseVolumeSize(const std::string& text);

}  // namespace packer
