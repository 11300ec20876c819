/*
 * Looks up message texts in the compiled string table and passes them through the installed
 * translator. The translator is copied under a mutex and called outside it.
 */
#include "platform/MessageText.h"

#include <mutex>

namespace plat {
namespace {
std::mutex translatorMutex;
MessageTranslator& translatorSlot() {
  static MessageTranslator translator;
  return translator;
}
}  // namespace

void detail::unknownMessageId() {}

const char* englishMessageText(int id) {
  for (const auto& entry : detail::kStringTable)
    if (entry.id == id) return entry.english;
  return nullptr;
}

void setMessageTranslator(MessageTranslator translator) {
  std::lock_guard lock(translatorMutex);
  translatorSlot() = std::move(translator);
}

}  // namespace plat

std::string LoadMessageText(plat::MessageId id) {
  const char* english = plat::englishMessageText(id.value());
  // An id that is not in the table gives an empty text, and the translator is not consulted.
  if (!english) return {};
  plat::MessageTranslator translator;
  {
    std::lock_guard lock(plat::translatorMutex);
    translator = plat::translatorSlot();
  }
  return translator ? translator(english) : std::string(english);
}
