/*
 * Converts between combo box items and configuration words, builds the codecs and item lists that
 * page rows use, and decodes slider parts. Each item list is a lambda holding copies of its
 * arguments, so every call builds its strings again. ConfigPage's load runs Repaired before
 * ItemOf, and its stores use WordOf and StoredValue.
 */
#include "editors/ConfigBindings.h"

#include <algorithm>
#include <bit>

#include "platform/qt/QtMessageText.h"
#include "platform/qt/QtNumberText.h"

// Index with offset 10 and step 5: word 22 gives (22 - 10) / 5 = 2. Table {-1, 100, 200} with
// unsupervisedFirst: word -5 gives 0, word 150 gives 2, word 250 gives -1. A step of 0 or less
// always gives -1.
int ComboCodec::ItemOf(int word) const {
  if (kind == Kind::Index) return step > 0 ? (word - offset) / step : -1;
  if (unsupervisedFirst && word < 0) return 0;
  const auto from = entries.begin() + (unsupervisedFirst ? 1 : 0);
  const auto found = std::find_if(from, entries.end(), [word](int entry) { return entry >= word; });
  return found == entries.end() ? -1 : static_cast<int>(found - entries.begin());
}

int ComboCodec::WordOf(int item) const {
  if (kind == Kind::Index) return offset + step * item;
  return item >= 0 && item < static_cast<int>(entries.size()) ? entries[item] : 0;
}

// The clamp is checked first. With clamp {0, 10}, word 15 repairs to 10. An unsupervised table
// turns -3 into -1 but leaves -1 itself alone.
std::optional<int> ComboCodec::Repaired(int word) const {
  if (clamp) {
    const int clamped = std::clamp(word, clamp->first, clamp->second);
    if (clamped != word) return clamped;
  }
  if (unsupervisedFirst && word < -1) return -1;
  return std::nullopt;
}

// If first is above last, nothing is appended.
std::vector<int> AppendSteps(std::vector<int> values, int first, int step, int last) {
  for (int value = first; value <= last; value += step) values.push_back(value);
  return values;
}

ComboCodec IndexCodec(int offset, int step) {
  ComboCodec codec;
  codec.offset = offset;
  codec.step = step;
  return codec;
}

ComboCodec ClampedIndexCodec(int offset, int step, int minimum, int maximum) {
  ComboCodec codec = IndexCodec(offset, step);
  codec.clamp = std::pair{minimum, maximum};
  return codec;
}

ComboCodec TableCodec(std::vector<int> entries) {
  ComboCodec codec;
  codec.kind = ComboCodec::Kind::Table;
  codec.entries = std::move(entries);
  return codec;
}

ComboCodec UnsupervisedTableCodec(std::vector<int> entries) {
  ComboCodec codec = TableCodec(std::move(entries));
  codec.unsupervisedFirst = true;
  return codec;
}

ItemList StringIds(int first, int last) {
  return [first, last] {
    QStringList items;
    for (int id = first; id <= last; ++id) items << plat::Text(plat::MessageId::runtime(id));
    return items;
  };
}

ItemList Numbers(int start, int step, int end) {
  return [start, step, end] {
    QStringList items;
    for (int number = start; number <= end; number += step) items << QString::number(number);
    return items;
  };
}

ItemList Thousandths(std::vector<int> entries, std::size_t first) {
  return [entries = std::move(entries), first] {
    QStringList items;
    for (std::size_t i = first; i < entries.size(); ++i) items << plat::FloatToStr(entries[i] * 0.001);
    return items;
  };
}

ItemList WholeNumbers(std::vector<int> entries, std::size_t first) {
  return [entries = std::move(entries), first] {
    QStringList items;
    for (std::size_t i = first; i < entries.size(); ++i) items << QString::number(entries[i]);
    return items;
  };
}

ItemList WithHead(int id, ItemList rest) {
  return
      [id, rest = std::move(rest)] { return QStringList{plat::Text(plat::MessageId::runtime(id))} + rest(); };
}

// Width is the count of mask bits. Mask 0x0F gives width 4 and sign bit 8, so part 12 becomes 12 -
// 16 = -4.
int SignedPart(int part, const WordRef& word) {
  const int width = std::popcount(static_cast<unsigned>(word.mask));
  const int sign = 1 << (width - 1);
  return (part & sign) ? part - (1 << width) : part;
}

// Position 7 with scale 3 and two positions per unit gives 21 / 2 = 10. Zero positions per unit
// counts as one.
int StoredValue(const SliderBinding& row, int position) {
  if (row.customStore) return position;
  return position * row.scale / std::max(1, row.positionsPerUnit);
}
