#pragma once
// The rows that tie a page's controls to configuration words: how a combo box shows a word (its
// codec), where its items come from, and the page's hooks around a user's choice. A page is mostly a
// list of these rows; ConfigPage loads, stores and fills from them.

#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "editors/ConfigWord.h"

class ConfigEdit;
class QCheckBox;
class QComboBox;
class QSlider;

// How a combo box's item stands for a word.
struct ComboCodec {
  enum class Kind { Index, Table };
  // Built by the functions below. Not an aggregate: GCC 12 at -O3 takes a defaulted codec inside a
  // designated initializer for uninitialised.
  ComboCodec() {}

  Kind kind = Kind::Index;
  // Index: item = (word - offset) / step, integer division; word = offset + step * item.
  int offset = 0;
  int step = 1;
  // Index: the load brings the word into this range in the session, silently.
  std::optional<std::pair<int, int>> clamp{};
  // Table: the item of the first entry not below the word; above the last entry, no item.
  std::vector<int> entries{};
  // Table: entry 0 stands for "not supervised" (-1); a negative word becomes -1 in the session at
  // load, silently, and shows it; other words are searched from entry 1.
  bool unsupervisedFirst = false;

  // The item that shows `word`; -1 for none.
  int ItemOf(int word) const;
  int WordOf(int item) const;
  // The word the load puts into the session instead of `word`, when it must.
  std::optional<int> Repaired(int word) const;
};

// `values`, then first, first + step, ... up to last: the value tables are runs of steps.
std::vector<int> AppendSteps(std::vector<int> values, int first, int step, int last);

ComboCodec IndexCodec(int offset = 0, int step = 1);
ComboCodec ClampedIndexCodec(int offset, int step, int minimum, int maximum);
ComboCodec TableCodec(std::vector<int> entries);
ComboCodec UnsupervisedTableCodec(std::vector<int> entries);  // entry 0 is -1

// A combo box's items, built again at every fill so that fetched texts follow the language.
using ItemList = std::function<QStringList()>;
// String-table texts of the ids first..last.
ItemList StringIds(int first, int last);
// The numbers start, start + step, ... up to end, in plain decimal.
ItemList Numbers(int start, int step, int end);
// Entries from `first` on, × 0.001 in the general decimal form of the user's locale.
ItemList Thousandths(std::vector<int> entries, std::size_t first = 0);
// Entries from `first` on, in plain decimal.
ItemList WholeNumbers(std::vector<int> entries, std::size_t first = 0);
// The string-table text of `id`, then the rest.
ItemList WithHead(int id, ItemList rest);

struct ComboBinding {
  QComboBox* control = nullptr;
  WordRef word{};
  ComboCodec codec{};
  ItemList items{};
  // A choice refused before anything is written; the control goes back to the word's item.
  std::function<bool(int item)> accepts{};
  // The other writes of the same choice (presets, dependent words, other windows), in its edit.
  std::function<void(ConfigEdit&, int item)> afterStore{};
  // A control that shows more than one word: its item from the words (-1 none), instead of the
  // codec. It may repair words through the page.
  std::function<int()> customLoad{};
};

struct CheckBinding {
  QCheckBox* control = nullptr;
  WordRef word{};  // one bit
  // The box is enabled only while this holds; it shows its bit either way.
  std::function<bool()> enabledWhen{};
  // The other writes of the same click (interlocked bits), in its edit.
  std::function<void(ConfigEdit&, bool checked)> afterStore{};
};

// A slider over a part of a word. The part is the slider's position times `scale` divided by
// `positionsPerUnit`, truncated toward zero; a masked part can be read as two's complement (a signed
// byte). A user's drag lands on a multiple of the slider's single step counted from its minimum; a key,
// page or wheel step lands on the next such position that stores another part, so that it is never
// undone by the reload. Positions set by a load are shown as they are.
struct SliderBinding {
  QSlider* control = nullptr;
  WordRef word{};
  bool signedPart = false;
  int scale = 1;
  // More than one position per unit of the part (a byte shown in finer positions): the load shows
  // part × positionsPerUnit / scale.
  int positionsPerUnit = 1;
  // A slider that shows more than one word, or a computed value: its position from the words,
  // instead of the part. It may repair words through the page.
  std::function<int()> customLoad{};
  // Writes the words of a new position instead of the part (for example one slider rewriting a
  // packed group of words), in its edit.
  std::function<void(ConfigEdit&, int position)> customStore{};
  // The other writes of the same move, in its edit.
  std::function<void(ConfigEdit&, int position)> afterStore{};
  // Shows the position in the slider's read-outs; called after every load and every move.
  std::function<void(int position)> show{};
  // The slider is enabled only while this holds.
  std::function<bool()> enabledWhen{};
};

// The part as a signed number of its bits' width (0xE2 in a byte is -30).
int SignedPart(int part, const WordRef& word);

// What a position of the slider writes: its part, or the position itself where the row writes its own
// words.
int StoredValue(const SliderBinding& row, int position);
