#pragma once
// What a window gives back on Cancel, for one block of the working configuration: for each word (or
// byte) the user edited since the window opened, the value it had before the first such edit,
// and the value the last edit left. The values are taken when the user edits, so a reload that
// happens later (a re-read, the connect's read, a file) never takes an edit for the original.
//
// A replacement of the working copy forgets only the words it changed: those are no longer the
// window's edits, and giving back older values would write over what replaced them. A word the
// replacement left as the edit had it stays the window's, and Cancel still gives it back.

#include <array>
#include <cstddef>

template <typename Value, std::size_t N>
class EditSnapshot {
 public:
  using Block = std::array<Value, N>;

  // A new record: nothing edited.
  void Clear() { edited_.fill(false); }

  // The user's edit took word `i` from `before` to `after`.
  void Note(std::size_t i, Value before, Value after) {
    if (!edited_[i]) before_[i] = before;
    edited_[i] = true;
    after_[i] = after;
  }
  // An edit of the whole block: every word that differs between the two.
  void NoteBlock(const Block& before, const Block& after) {
    for (std::size_t i = 0; i < N; ++i)
      if (before[i] != after[i]) Note(i, before[i], after[i]);
  }

  // Another record's edits join this one; a word both edited keeps the value from before this
  // record's first edit.
  void Take(const EditSnapshot& other) {
    for (std::size_t i = 0; i < N; ++i)
      if (other.edited_[i]) Note(i, other.before_[i], other.after_[i]);
  }

  // The block as it is now, after a replacement: the edited words it no longer holds as the edit left
  // them are forgotten.
  void ForgetReplaced(const Block& now) {
    for (std::size_t i = 0; i < N; ++i)
      if (edited_[i] && now[i] != after_[i]) edited_[i] = false;
  }

  // Writes every edited word back into `block` with its value from before the edit, and calls
  // `written(i)` for each; true when there was any. The record stays (the next opening clears it).
  template <typename Written>
  bool Restore(Block& block, Written written) const {
    bool any = false;
    for (std::size_t i = 0; i < N; ++i) {
      if (!edited_[i]) continue;
      block[i] = before_[i];
      written(i);
      any = true;
    }
    return any;
  }

  // The same into `base`, a copy of the block that may yet go back into the working copy (where a
  // read under way started from), for each edited word `base` holds as the edit left it.
  template <typename Written>
  void RestoreWhereLeft(Block& base, Written written) const {
    for (std::size_t i = 0; i < N; ++i) {
      if (!edited_[i] || base[i] != after_[i]) continue;
      base[i] = before_[i];
      written(i);
    }
  }

  bool Any() const {
    for (const bool edited : edited_)
      if (edited) return true;
    return false;
  }

 private:
  Block before_{};
  Block after_{};
  std::array<bool, N> edited_{};
};
