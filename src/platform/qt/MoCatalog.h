#pragma once
// A compiled message catalogue (GNU MO file, as msgfmt writes it), read into memory. Either byte
// order is accepted; a file whose tables or strings point outside it is refused as a whole.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace plat {

class MoCatalog {
 public:
  // Larger files are not catalogues of this program.
  static constexpr qint64 kMaxFileSize = 16 * 1024 * 1024;
  // The most text a catalogue's entries may hold together. Entries may share their bytes in the file,
  // so a small file could otherwise ask for any amount of memory; one over this is refused.
  static constexpr qint64 kMaxTextBytes = kMaxFileSize;

  // The catalogue of a regular file, or nothing when it cannot be read or is malformed.
  static std::optional<MoCatalog> load(const QString& path);
  // The same over bytes already in memory; a catalogue whose entries hold more than kMaxTextBytes
  // together is malformed too.
  static std::optional<MoCatalog> parse(const QByteArray& bytes);

  // The translation of msgid, or nullptr when the catalogue has none (an empty translation counts as
  // none, as msgfmt leaves untranslated entries out anyway).
  const QString* find(const QString& msgid) const;
  qsizetype size() const { return messages_.size(); }
  // The catalogue header (the translation of the empty msgid).
  const QString& header() const { return header_; }

 private:
  QHash<QString, QString> messages_;
  QString header_;
};

}  // namespace plat
