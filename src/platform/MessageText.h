#pragma once
// Messages of the program's string table (resources/strings.def), fetched by id in the current
// language.

#include <functional>
#include <string>
#include <string_view>

namespace plat {

namespace detail {
struct StringEntry {
  int id;
  const char* english;
};
inline constexpr StringEntry kStringTable[] = {
#define MERVANE_STRING(id, text) {id, text},
#include "resources/strings.def"
#undef MERVANE_STRING
};
constexpr bool stringTableHas(int id) {
  for (const auto& entry : kStringTable)
    if (entry.id == id) return true;
  return false;
}
void unknownMessageId();  // not constexpr: calling it in a constant expression fails the build
}  // namespace detail

// An id of the string table, checked when the program is compiled.
class MessageId {
 public:
  consteval MessageId(int id) : id_(id) {  // NOLINT: implicit on purpose, LoadMessageText(1042)
    if (!detail::stringTableHas(id)) detail::unknownMessageId();
  }
  // For ids computed at run time (a base id plus an offset); unknown ones give an empty text.
  static MessageId runtime(int id) { return MessageId(id, RuntimeTag{}); }
  int value() const { return id_; }

 private:
  struct RuntimeTag {};
  MessageId(int id, RuntimeTag) : id_(id) {}
  int id_;
};

// The English text of an id, or nullptr when the table lacks it.
const char* englishMessageText(int id);

// The translation layer: turns an English text into the current language. Unset, texts stay
// English.
using MessageTranslator = std::function<std::string(std::string_view english)>;
void setMessageTranslator(MessageTranslator translator);

}  // namespace plat

// The text of a string-table entry in the current language; empty for an id the table lacks.
std::string LoadMessageText(plat::MessageId id);
