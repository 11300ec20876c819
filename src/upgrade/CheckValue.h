#pragma once
// The installer's check value: MD5 over the installer's bytes, the version line, the address line,
// the program's fixed word and ".", written as 32 upper-case hexadecimal digits. It finds damage and
// an information file that does not belong to the installer; authenticity comes from verified https.

#include <openssl/evp.h>

#include <cstddef>
#include <string>
#include <string_view>

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Add(const void* data, std::size_t size);
  void Add(std::string_view text) { Add(text.data(), text.size()); }
  // The digest as upper-case hexadecimal digits; the context starts afresh afterwards.
  std::string FinishHex();
  void Reset();

 private:
  EVP_MD_CTX* context_;
};

// Adds what follows the installer's bytes.
void AddCheckTrailer(Md5& md5, std::string_view versionLine, std::string_view addressLine,
                     std::string_view word);

// Only the first 32 characters of the expected line count, compared exactly.
bool CheckValueMatches(const std::string& computed, std::string_view expectedLine);
