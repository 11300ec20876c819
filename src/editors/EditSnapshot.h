#pragma once
// What a window gives back on Cancel, for one block of the working configuration: for each word (or
// byte) the user edited since the window opened, the bits the edits changed, what those bits held
// before the first such edit, and the word the last edit left. The values are taken when the user
// edits, so a reload that happens later (a re-read, the connect's read) never takes an edit for the
// original. Cancel puts back only those bits over the word as it stands: another window's bits of a
// shared word stay as that window left them.
//
// A replacement of the working copy from the same origin forgets only the words whose bits it
// changed: those are no longer the window's edits, and giving back older values would write over
// what replaced them. A word the replacement left as the edit had it stays the window's, and Cancel
// still gives it back.

#include <array>
#include <cstddef>
#include <type_traits>

template <typename Value, std::size_t N>
class EditSnapshot {
 public:
  using Block = std::array<Value, N>;
  using Bits = std::make_unsigned_t<Value>;
  static constexpr Bits kWholeWord = static_cast<Bits>(~Bits{0});

  // A new record: nothing edited.
  void Clear() { bits_.fill(0); }

  // The user's edit took the bits `bits` of word `i` from those of `before` to those of `after`.
  void Note(std::size_t i, Value before, Value after, Bits bits = kWholeWord) {
    before_[i] = Merged(before_[i], before, static_cast<Bits>(bits & ~bits_[i]));
    bits_[i] = static_cast<Bits>(bits_[i] | bits);
    after_[i] = after;
  }
  // An edit of the whole block: every word that differs between the two.
  void NoteBlock(const Block& before, const Block& after) {
    for (std::size_t i = 0; i < N; ++i)
      if (before[i] != after[i]) Note(i, before[i], after[i]);
  }

  // Another record's edits join this one; bits both edited keep their values from before this
  // record's first edit.
  void Take(const EditSnapshot& other) {
    for (std::size_t i = 0; i < N; ++i)
      if (other.bits_[i]) Note(i, other.before_[i], other.after_[i], other.bits_[i]);
  }

  // The block as it is now, after a replacement: the edited words it no longer holds as the edit left
  // them are forgotten.
  void ForgetReplaced(const Block& now) {
    for (std::size_t i = 0; i < N; ++i)
      if (!HoldsEdit(now, i)) bits_[i] = 0;
  }

  // Puts the edited bits of every edited word of `block` back as they were before the edit; true when
  // there was any. The record stays (the next opening clears it).
  bool Restore(Block& block) const {
    bool any = false;
    for (std::size_t i = 0; i < N; ++i) {
      if (!bits_[i]) continue;
      block[i] = Merged(block[i], before_[i], bits_[i]);
      any = true;
    }
    return any;
  }

  // The same into `base`, a copy of the block that may yet go back into the working copy (where a
  // read under way started from), for each edited word `base` holds as the edit left it.
  void RestoreWhereLeft(Block& base) const {
    for (std::size_t i = 0; i < N; ++i)
      if (bits_[i] && HoldsEdit(base, i)) base[i] = Merged(base[i], before_[i], bits_[i]);
  }

  bool Any() const {
    for (const Bits bits : bits_)
      if (bits) return true;
    return false;
  }

 private:
  // `word` with the bits `bits` taken from `from`.
  static Value Merged(Value word, Value from, Bits bits) {
    return static_cast<Value>((static_cast<Bits>(word) & static_cast<Bits>(~bits)) |
                              (static_cast<Bits>(from) & bits));
  }
  // Word `i` of `block` holds the edited bits as the last edit left them.
  bool HoldsEdit(const Block& block, std::size_t i) const {
    return ((static_cast<Bits>(block[i]) ^ static_cast<Bits>(after_[i])) & bits_[i]) == 0;
  }

  Block before_{};
  Block after_{};
  std::array<Bits, N> bits_{};
};
