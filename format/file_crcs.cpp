#include "format/file_crcs.h"

#include <cstring>

#include "format/little_endian.h"
#include "format/signature.h"

namespace {

FileCrcsFound Damaged(const std::string& reason) {
  FileCrcsFound found;
  found.state = FileCrcState::Damaged;
  found.reason = "the file CRC table is damaged: " + reason;
  return found;
}

}  // namespace

std::vector<uint8_t> EncodeFileCrcs(const std::vector<uint32_t>& crcs) {
  std::vector<uint8_t> out;
  out.reserve(FileCrcTableSize(crcs.size()));
  for (const uint32_t crc : crcs) AppendLe32(out, crc);
  AppendLe32(out, static_cast<uint32_t>(crcs.size()));
  out.insert(out.end(), FileCrcSignature, FileCrcSignature + sizeof(FileCrcSignature));
  return out;
}

FileCrcsFound FindFileCrcs(uint64_t end, uint32_t recordCount, const FileReader& read) {
  if (end < FileCrcTailSize) return FileCrcsFound{};
  uint8_t tail[FileCrcTailSize];
  if (!read(end - FileCrcTailSize, tail, FileCrcTailSize)) return Damaged("it cannot be read");
  const SignatureMatch signature = MatchSignature(tail + 4, FileCrcSignature, sizeof FileCrcSignature);
  if (signature == SignatureMatch::None) return FileCrcsFound{};
  if (signature == SignatureMatch::Damaged) return Damaged("its signature is changed");
  const uint32_t count = Le32(tail);
  if (count != recordCount) {
    return Damaged("it holds " + std::to_string(count) + " CRCs for a catalogue of " + std::to_string(recordCount) +
                   " files");
  }
  const uint64_t size = FileCrcTableSize(count);
  if (size > end) return Damaged("the file is too short to hold it");
  FileCrcsFound found;
  found.position = end - size;
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * 4);
  if (!bytes.empty() && !read(found.position, bytes.data(), static_cast<uint32_t>(bytes.size()))) {
    return Damaged("it cannot be read");
  }
  found.crcs.resize(count);
  for (uint32_t k = 0; k < count; ++k) found.crcs[k] = Le32(bytes.data() + 4 * static_cast<size_t>(k));
  found.state = FileCrcState::Present;
  return found;
}
