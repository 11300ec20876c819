#pragma once
// HttpClient on libcurl's multi interface: https only (also for every redirect, at most 5),
// certificate and host name verified, statuses of 400 and above and a redirect that names no address
// counted as failures, no cached answers, bounded connect and stall times, a cancel that also acts
// inside a read and a body limit.
// The body is buffered up to a high-water mark and the transfer paused there, so that a reader
// pulling one chunk per tick holds at most that much in memory.

#include <curl/curl.h>

#include <string>

#include "upgrade/HttpClient.h"
#include "upgrade/ResponseHead.h"

class CurlHttpClient : public HttpClient {
 public:
  explicit CurlHttpClient(HttpClientSettings settings);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  bool Open(const std::string& url) override;
  std::int64_t Read(char* buffer, std::size_t capacity) override;
  void Close() override;

  // The last failure's description, for the log; empty when none.
  const std::string& LastError() const { return lastError_; }

 private:
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static int OnProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
  bool Cancelled() const;
  // One round of the transfer: runs it, waits at most a short while for the socket, notes its end.
  void Pump();

  HttpClientSettings settings_;
  CURLM* multi_ = nullptr;
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  std::string buffer_;  // body received and not yet read
  std::size_t bufferStart_ = 0;
  std::uint64_t received_ = 0;
  bool paused_ = false;
  bool responseBegun_ = false;
  ResponseHead head_;  // of the response being read
  bool tooLarge_ = false;
  bool done_ = false;
  CURLcode result_ = CURLE_OK;
  char errorText_[CURL_ERROR_SIZE] = {};
  std::string lastError_;
};
