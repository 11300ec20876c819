/*
 * Runs one transfer at a time on a libcurl multi handle that the calling thread pumps itself. Open
 * sets up an easy handle and pumps until the end of the response head or of the transfer. Read
 * hands out buffered body bytes and pumps when the buffer is empty. Close drops the handle and
 * resets every per-transfer field. libcurl calls OnHeader, OnBody and OnProgress from inside Pump,
 * and they share the buffer, the flags and lastError_ with Read through the object passed as their
 * user pointer.
 */
#include "upgrade/CurlHttpClient.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// The transfer pauses when this much of the body waits to be read.
constexpr std::size_t kHighWater = 1 << 20;
// Caps each wait in Pump, so Cancelled is checked at least every 50 ms while the server is silent.
constexpr int kPollMilliseconds = 50;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

void InitialiseHttp() {
  static std::once_flag once;
  // call_once runs curl_global_init once per process, even when clients are created on several
  // threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlHttpClient::CurlHttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {
  InitialiseHttp();
  multi_ = curl_multi_init();
}

CurlHttpClient::~CurlHttpClient() {
  // Close first, because the easy handle has to leave the multi handle before the multi handle is
  // cleaned up.
  Close();
  if (multi_) curl_multi_cleanup(multi_);
}

bool CurlHttpClient::Cancelled() const {
  // A null cancel flag means the transfer is never cancelled.
  return settings_.cancel && settings_.cancel->load();
}

bool CurlHttpClient::Open(const std::string& url) {
  Close();
  lastError_.clear();
  if (!multi_ || !StartsWithNoCase(url, "https://")) {
    lastError_ = "not an https address";
    return false;
  }
  easy_ = curl_easy_init();
  if (!easy_) return false;
  // Close has just set headers_ to null, so this starts a new list. The list has to outlive the
  // easy handle, which is why Close frees both.
  headers_ = curl_slist_append(headers_, "Cache-Control: no-cache");
  headers_ = curl_slist_append(headers_, "Pragma: no-cache");
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!settings_.authorityFile.empty())
    curl_easy_setopt(easy_, CURLOPT_CAINFO, settings_.authorityFile.c_str());
  // A status of 400 or above ends the transfer with an error instead of delivering the error page
  // as a body.
  curl_easy_setopt(easy_, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT, settings_.connectTimeoutSeconds);
  // The transfer is dropped after lowSpeedSeconds at under 1 byte per second, which counts as a
  // stall.
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME, settings_.lowSpeedSeconds);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_USERAGENT, settings_.agent.c_str());
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
  // errorText_ is a member, so the buffer stays valid for as long as the handle does.
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorText_);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlHttpClient::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlHttpClient::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlHttpClient::OnProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  // Without this libcurl never calls OnProgress, and a cancel would not act during the transfer.
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    Close();
    return false;
  }
  // When the loop ends with done_ set and responseBegun_ false, the transfer ended before a body
  // could start: an error, a cancel or a body that is too large.
  while (!responseBegun_ && !done_) {
    if (Cancelled()) {
      lastError_ = "cancelled";
      Close();
      return false;
    }
    Pump();
  }
  if (!responseBegun_) {
    Close();
    return false;
  }
  return true;
}

std::int64_t CurlHttpClient::Read(char* buffer, std::size_t capacity) {
  if (!easy_) return -1;
  for (;;) {
    // Checked before buffered bytes are handed out, so a body that is too large gives -1 even
    // while bytes are still waiting.
    if (Cancelled() || tooLarge_) return -1;
    const std::size_t available = buffer_.size() - bufferStart_;
    if (available > 0 && capacity > 0) {
      const std::size_t count = std::min(available, capacity);
      std::memcpy(buffer, buffer_.data() + bufferStart_, count);
      bufferStart_ += count;
      if (bufferStart_ == buffer_.size()) {
        buffer_.clear();
        bufferStart_ = 0;
      } else if (bufferStart_ > kHighWater / 2) {
        buffer_.erase(0, bufferStart_);
        bufferStart_ = 0;
      }
      // Pausing at 1 MiB pending and resuming below 512 KiB keeps the transfer from toggling on
      // every read.
      if (paused_ && buffer_.size() - bufferStart_ < kHighWater / 2) {
        paused_ = false;
        curl_easy_pause(easy_, CURLPAUSE_CONT);  // may hand over the held data at once
      }
      return static_cast<std::int64_t>(count);
    }
    // 0 marks the end of the body only when the transfer succeeded.
    if (done_) return result_ == CURLE_OK ? 0 : -1;
    Pump();
  }
}

void CurlHttpClient::Close() {
  if (easy_) {
    curl_multi_remove_handle(multi_, easy_);
    curl_easy_cleanup(easy_);
    easy_ = nullptr;
  }
  if (headers_) {
    curl_slist_free_all(headers_);
    headers_ = nullptr;
  }
  buffer_.clear();
  bufferStart_ = 0;
  received_ = 0;
  // lastError_ is kept, so a caller can still read it after Open has failed and called Close.
  paused_ = responseBegun_ = tooLarge_ = done_ = false;
  head_ = ResponseHead();
  result_ = CURLE_OK;
  errorText_[0] = '\0';
}

void CurlHttpClient::Pump() {
  int running = 0;
  // Runs the callbacks on this thread, inside this call.
  curl_multi_perform(multi_, &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
    if (message->msg != CURLMSG_DONE || message->easy_handle != easy_) continue;
    done_ = true;
    result_ = message->data.result;
    // A failure the client noted itself keeps its own description.
    if (result_ != CURLE_OK && lastError_.empty())
      lastError_ = errorText_[0] ? errorText_ : curl_easy_strerror(result_);
  }
  // There is no wait after the end or while paused, so control returns to the caller at once.
  if (!done_ && !paused_) curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
}

size_t CurlHttpClient::OnBody(char* data, size_t size, size_t count, void* self) {
  auto& client = *static_cast<CurlHttpClient*>(self);
  const std::size_t bytes = size * count;
  // A maxBodyBytes of 0 means no limit. Example: with a limit of 1000 and 900 received, a chunk of
  // 200 is refused.
  if (client.settings_.maxBodyBytes && client.received_ + bytes > client.settings_.maxBodyBytes) {
    client.tooLarge_ = true;
    return 0;  // ends the transfer with an error
  }
  // The check comes before the append, so the buffer can hold up to the high-water mark plus one
  // chunk.
  if (client.buffer_.size() - client.bufferStart_ >= kHighWater) {
    client.paused_ = true;
    return CURL_WRITEFUNC_PAUSE;  // the same bytes come again after the pause
  }
  client.buffer_.append(data, bytes);
  client.received_ += bytes;
  return bytes;
}

size_t CurlHttpClient::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto& client = *static_cast<CurlHttpClient*>(self);
  const std::size_t bytes = size * count;
  long status = 0;
  curl_easy_getinfo(client.easy_, CURLINFO_RESPONSE_CODE, &status);
  switch (client.head_.Take(std::string_view(data, bytes), status)) {
    case ResponseHead::End::Body:
      break;
    case ResponseHead::End::NoAddress:
      // Its body is not what was asked for, whatever it holds.
      client.lastError_ = "a redirect (status " + std::to_string(status) + ") that names no address";
      return 0;  // ends the transfer with an error
    // Any other result lets libcurl carry on with the head.
    default:
      return bytes;
  }
  client.responseBegun_ = true;
  curl_off_t length = -1;
  // The length is -1 when the server sends none. The length > 0 test leaves that case, and an
  // empty body, to the check in OnBody.
  curl_easy_getinfo(client.easy_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
  if (client.settings_.maxBodyBytes && length > 0 &&
      static_cast<std::uint64_t>(length) > client.settings_.maxBodyBytes) {
    client.tooLarge_ = true;  // no need to fetch what will be refused
    return 0;
  }
  return bytes;
}

int CurlHttpClient::OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  // A nonzero result makes libcurl abort the transfer, and Pump then records it as done.
  return static_cast<CurlHttpClient*>(self)->Cancelled() ? 1 : 0;
}
