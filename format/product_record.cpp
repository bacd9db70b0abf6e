#include "format/product_record.h"

#include <iterator>
#include <vector>

#include "format/catalog_format.h"
#include "format/pe_image.h"

namespace {

constexpr size_t kKeyCount = std::size(ProductRecordKeys);
constexpr size_t kMaxProductNameLength = 255;

// The field of `names` that key `k` of ProductRecordKeys names.
std::string& Field(ProductNames& names, size_t k) {
  std::string* const fields[] = {&names.productName,        &names.mainExeName,     &names.firstVolumeName,
                                 &names.archiveName,        &names.shellProgramName, &names.registryScriptName,
                                 &names.driverName,         &names.taskManagerName, &names.windowsHelperName};
  static_assert(std::size(fields) == kKeyCount, "one field per key");
  return *fields[k];
}

ProductRecordRead Refused(const std::string& reason) {
  ProductRecordRead read;
  read.reason = reason;
  return read;
}

// What is wrong with `value` as the value of key `k`; "" when nothing.
std::string ValueFault(size_t k, const std::string& value) {
  if (k == 0) {
    if (value.empty()) return "is empty";
    return value.size() > kMaxProductNameLength ? "is longer than 255 bytes" : "";
  }
  if (value.size() > static_cast<size_t>(MaxCatalogNameLength)) return "is longer than 49 characters";
  return CatalogNameFault(value);
}

}  // namespace

std::string ProductRecordText(const ProductNames& names) {
  ProductNames copy = names;
  std::string text = std::string(ProductRecordMagic) + " " + std::to_string(ProductRecordVersion) + "\n";
  for (size_t k = 0; k < kKeyCount; ++k) text += std::string(ProductRecordKeys[k]) + "=" + Field(copy, k) + "\n";
  return text;
}

ProductRecordRead ParseProductRecord(const uint8_t* bytes, uint64_t size) {
  if (size > MaxProductRecordSize) return Refused("the product record is larger than " +
                                                  std::to_string(MaxProductRecordSize) + " bytes");
  const std::string text(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
  if (text.empty() || text.back() != '\n') return Refused("the product record does not end with a line end");
  std::vector<std::string> lines;
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find('\n', at);
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  const std::string magic = std::string(ProductRecordMagic) + " ";
  if (lines[0].compare(0, magic.size(), magic) != 0) return Refused("the product record does not begin with its magic");
  const std::string version = lines[0].substr(magic.size());
  if (version != std::to_string(ProductRecordVersion)) {
    return Refused("the product record is of version " + EscapedText(version) + "; this program reads version " +
                   std::to_string(ProductRecordVersion));
  }
  ProductRecordRead read;
  bool seen[kKeyCount] = {};
  for (size_t line = 1; line < lines.size(); ++line) {
    const size_t eq = lines[line].find('=');
    if (eq == std::string::npos) {
      return Refused("the product record's line " + std::to_string(line + 1) + " is not Key=Value");
    }
    const std::string key = lines[line].substr(0, eq);
    size_t k = 0;
    while (k < kKeyCount && key != ProductRecordKeys[k]) ++k;
    if (k == kKeyCount) return Refused("the product record has the unknown key " + EscapedText(key));
    if (seen[k]) return Refused("the product record gives " + key + " a second time");
    seen[k] = true;
    const std::string value = lines[line].substr(eq + 1);
    const std::string fault = ValueFault(k, value);
    if (!fault.empty()) {
      return Refused("the product record's " + key + " '" + EscapedText(value) + "' " + fault);
    }
    Field(read.names, k) = value;
  }
  for (size_t k = 0; k < kKeyCount; ++k) {
    if (!seen[k]) return Refused("the product record lacks " + std::string(ProductRecordKeys[k]));
  }
  read.ok = true;
  return read;
}

ProductRecordRead ReadProductRecord(uint64_t fileSize, const FileReader& read) {
  const PeResourceFound found = FindPeResource(fileSize, read, PeResourceTypeRcdata, ProductRecordId);
  if (found.state == PeResourceFound::State::Absent) {
    ProductRecordRead none = Refused("it carries no product record (" + found.reason + ")");
    none.absent = true;
    return none;
  }
  if (found.state == PeResourceFound::State::Damaged) return Refused("its product record cannot be read: " + found.reason);
  if (found.size > MaxProductRecordSize) {
    return Refused("its product record is larger than " + std::to_string(MaxProductRecordSize) + " bytes");
  }
  std::vector<uint8_t> bytes(found.size);
  if (!bytes.empty() && !read(found.at, bytes.data(), found.size)) {
    return Refused("its product record cannot be read");
  }
  ProductRecordRead parsed = ParseProductRecord(bytes.data(), bytes.size());
  if (!parsed.ok) parsed.reason = "its product record is damaged: " + parsed.reason;
  return parsed;
}
