#include "platform/qt/MoCatalog.h"

#include <QFile>
#include <QStringDecoder>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/RegularFile.h"

namespace plat {
namespace {

constexpr std::uint32_t kMagic = 0x950412de;
constexpr std::uint32_t kMagicSwapped = 0xde120495;
constexpr qint64 kHeaderSize = 28;

class Reader {
 public:
  Reader(const QByteArray& bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

  std::optional<std::uint32_t> word(qint64 offset) const {
    if (offset < 0 || offset + 4 > bytes_.size()) return std::nullopt;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes_.constData() + offset);
    if (bigEndian_)
      return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
    return std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
  }

  // String `index` of the table at `table`: its bytes, or nothing when the entry or the string lies
  // outside the file, or when it would take the text taken so far (`taken`) past kMaxTextBytes.
  std::optional<QByteArray> string(std::uint32_t table, std::uint32_t index, qint64& taken) const {
    const qint64 entry = qint64(table) + qint64(index) * 8;
    const auto length = word(entry);
    const auto offset = word(entry + 4);
    if (!length || !offset) return std::nullopt;
    if (qint64(*offset) + qint64(*length) > bytes_.size()) return std::nullopt;
    taken += qint64(*length);
    if (taken > MoCatalog::kMaxTextBytes) return std::nullopt;
    return bytes_.mid(qint64(*offset), qint64(*length));
  }

 private:
  const QByteArray& bytes_;
  bool bigEndian_;
};

// The charset named by a catalogue header ("Content-Type: text/plain; charset=UTF-8").
QByteArray headerCharset(const QByteArray& header) {
  const int at = header.indexOf("charset=");
  if (at < 0) return "UTF-8";
  QByteArray name = header.mid(at + 8);
  const int end = name.indexOf('\n');
  if (end >= 0) name.truncate(end);
  name = name.trimmed();
  return name.isEmpty() ? QByteArray("UTF-8") : name;
}

// A plural entry holds its forms separated by NUL; the singular form is the key and the text.
QByteArray firstForm(const QByteArray& bytes) {
  const int nul = bytes.indexOf('\0');
  return nul < 0 ? bytes : bytes.left(nul);
}

}  // namespace

std::optional<MoCatalog> MoCatalog::load(const QString& path) {
  // Only a regular file, read for what it holds: a pipe or a device would block or never end.
  std::string bytes;
  if (!ReadRegularFile(QFile::encodeName(path).toStdString(), static_cast<std::size_t>(kMaxFileSize), bytes))
    return std::nullopt;
  // parse keeps no reference to the bytes: its catalogue holds decoded copies.
  return parse(QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::optional<MoCatalog> MoCatalog::parse(const QByteArray& bytes) {
  if (bytes.size() < kHeaderSize) return std::nullopt;
  const auto magic = Reader(bytes, false).word(0);
  if (magic != kMagic && magic != kMagicSwapped) return std::nullopt;
  const Reader reader(bytes, magic == kMagicSwapped);
  const auto revision = reader.word(4);
  const auto count = reader.word(8);
  const auto originals = reader.word(12);
  const auto translations = reader.word(16);
  if (!revision || !count || !originals || !translations) return std::nullopt;
  if ((*revision >> 16) > 1) return std::nullopt;  // a major revision this reader does not know
  // Both tables must lie inside the file before any entry is read.
  const qint64 tableBytes = qint64(*count) * 8;
  if (qint64(*originals) + tableBytes > bytes.size() || qint64(*translations) + tableBytes > bytes.size())
    return std::nullopt;

  std::vector<std::pair<QByteArray, QByteArray>> raw;
  raw.reserve(*count);
  QByteArray charset = "UTF-8";
  qint64 taken = 0;
  for (std::uint32_t i = 0; i < *count; ++i) {
    auto original = reader.string(*originals, i, taken);
    auto translation = reader.string(*translations, i, taken);
    if (!original || !translation) return std::nullopt;
    if (original->isEmpty()) charset = headerCharset(*translation);
    raw.emplace_back(firstForm(*original), firstForm(*translation));
  }

  const auto encoding = QStringConverter::encodingForName(charset.constData());
  if (!encoding) return std::nullopt;
  MoCatalog catalogue;
  for (const auto& [original, translation] : raw) {
    QStringDecoder decodeKey(*encoding);
    QStringDecoder decodeText(*encoding);
    QString key = decodeKey(original);
    QString text = decodeText(translation);
    if (key.isEmpty())
      catalogue.header_ = text;
    else if (!text.isEmpty())
      catalogue.messages_.insert(key, text);
  }
  return catalogue;
}

const QString* MoCatalog::find(const QString& msgid) const {
  const auto it = messages_.constFind(msgid);
  return it == messages_.constEnd() ? nullptr : &it.value();
}

}  // namespace plat
