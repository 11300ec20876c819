// Any file loaded as a message catalogue. A catalogue is taken only when its tables and every string
// they name lie inside the file and its strings hold no more than the cap together (entries may share
// their bytes, so a small file could otherwise ask for any amount of memory). The loader reads what
// the file holds: it gives the catalogue that the file's bytes give, with the same entries.
//
// Input: one byte, then the file. A first byte 0xFF appends 2 MiB of zero bytes to the file, so that a
// small input can name strings long enough to reach the cap (such a run copies up to the cap, so it
// is kept to one value of the byte: the others run fast).

#include <QString>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "FuzzSupport.h"
#include "platform/qt/MoCatalog.h"

namespace {

constexpr std::size_t kPadding = 2 * 1024 * 1024;

// The file's words as the header's magic number orders them.
class Words {
 public:
  explicit Words(const QByteArray& bytes) : bytes_(bytes) {
    const auto magic = Read(0, false);
    if (magic == 0x950412de) valid_ = true;
    if (magic == 0xde120495) valid_ = bigEndian_ = true;
  }
  bool valid() const { return valid_; }
  std::optional<std::uint32_t> at(std::uint64_t offset) const { return Read(offset, bigEndian_); }

 private:
  std::optional<std::uint32_t> Read(std::uint64_t offset, bool bigEndian) const {
    if (offset + 4 > static_cast<std::uint64_t>(bytes_.size())) return std::nullopt;
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte =
          static_cast<std::uint8_t>(bytes_[static_cast<qsizetype>(offset) + (bigEndian ? i : 3 - i)]);
      value = value << 8 | byte;
    }
    return value;
  }

  const QByteArray& bytes_;
  bool valid_ = false;
  bool bigEndian_ = false;
};

// The bytes the catalogue's strings hold together, or nothing when a table or a string lies outside
// the file.
std::optional<std::uint64_t> DeclaredTextBytes(const QByteArray& bytes) {
  const Words words(bytes);
  const auto count = words.at(8);
  const auto originals = words.at(12);
  const auto translations = words.at(16);
  if (!words.valid() || !count || !originals || !translations) return std::nullopt;
  std::uint64_t total = 0;
  for (const std::uint32_t table : {*originals, *translations}) {
    if (table + std::uint64_t{8} * *count > static_cast<std::uint64_t>(bytes.size())) return std::nullopt;
    for (std::uint64_t i = 0; i < *count; ++i) {
      const std::uint64_t length = *words.at(table + 8 * i);
      const std::uint64_t offset = *words.at(table + 8 * i + 4);
      if (offset + length > static_cast<std::uint64_t>(bytes.size())) return std::nullopt;
      total += length;
    }
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t padding = data[0] == 0xFF ? kPadding : 0;
  // The file is built in memory kept from run to run: fresh megabytes for every run would spend the
  // run on the system's page faults.
  static std::vector<char> file;
  file.assign(size - 1 + padding, '\0');
  std::copy(data + 1, data + size, file.begin());
  const QByteArray bytes = QByteArray::fromRawData(file.data(), static_cast<qsizetype>(file.size()));

  const std::string path = fuzz::WriteFile("input.mo", std::string_view(file.data(), file.size()));
  const std::optional<plat::MoCatalog> catalogue = plat::MoCatalog::load(QString::fromStdString(path));
  const std::optional<plat::MoCatalog> fromBytes = plat::MoCatalog::parse(bytes);
  fuzz::Require(catalogue.has_value() == fromBytes.has_value(),
                "the loader takes a catalogue exactly when the file's bytes are one");
  if (!catalogue) return 0;
  fuzz::Require(catalogue->size() == fromBytes->size() && catalogue->header() == fromBytes->header(),
                "the loaded catalogue holds the entries of the file's bytes");
  const auto declared = DeclaredTextBytes(bytes);
  fuzz::Require(declared.has_value(), "a catalogue is taken only when all it names lies inside the file");
  fuzz::Require(*declared <= static_cast<std::uint64_t>(plat::MoCatalog::kMaxTextBytes),
                "a catalogue is taken only when its strings stay within the cap");
  return 0;
}
