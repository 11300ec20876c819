/*
 * Owns an OpenSSL MD5 context from construction to destruction and starts it afresh after each
 * FinishHex, so one object can hash several inputs in turn. AddCheckTrailer and CheckValueMatches
 * build and compare the installer's check value with it.
 */
#include "upgrade/CheckValue.h"

Md5::Md5() : context_(EVP_MD_CTX_new()) {
  EVP_DigestInit_ex(context_, EVP_md5(), nullptr);
}

Md5::~Md5() {
  EVP_MD_CTX_free(context_);
}

void Md5::Reset() {
  EVP_DigestInit_ex(context_, EVP_md5(), nullptr);
}

void Md5::Add(const void* data, std::size_t size) {
  EVP_DigestUpdate(context_, data, size);
}

std::string Md5::FinishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_, digest, &length);
  // Starting afresh here means the next Add begins a new digest without a call to Reset.
  EVP_DigestInit_ex(context_, EVP_md5(), nullptr);
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (unsigned int i = 0; i < length; ++i) {
    // The high nibble comes first, so byte 0x3A is written as "3A".
    text += kDigits[digest[i] >> 4];
    text += kDigits[digest[i] & 0x0F];
  }
  return text;
}

void AddCheckTrailer(Md5& md5, std::string_view versionLine, std::string_view addressLine,
                     std::string_view word) {
  md5.Add(versionLine);
  md5.Add(addressLine);
  md5.Add(word);
  md5.Add(".");
}

bool CheckValueMatches(const std::string& computed, std::string_view expectedLine) {
  // substr stops at the line's end, so a shorter line is compared whole and cannot equal the 32
  // digits.
  return expectedLine.substr(0, 32) == computed;
}
