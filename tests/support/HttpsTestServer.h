#pragma once
// The update check's test server (tests/support/https) in a process of its own, on 127.0.0.1 with
// a certificate authority made for this run. Files put under "www" are served; every request line
// is logged. The process ends with the object, and by itself when the test process dies.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class HttpsTestServer {
 public:
  HttpsTestServer() {
    std::filesystem::create_directories(Folder() + "/www");
    int input[2];
    int output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    const std::string program = MERVANE_TEST_HTTPS_SERVER;
    const std::string folder = Folder();
    char* const arguments[] = {const_cast<char*>(program.c_str()), const_cast<char*>(folder.c_str()),
                               nullptr};
    if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments, environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(input[0]);
    close(output[1]);
    input_ = input[1];
    std::string line;
    pollfd wait{output[0], POLLIN, 0};
    char byte = 0;
    while (pid_ > 0 && poll(&wait, 1, 20000) == 1 && read(output[0], &byte, 1) == 1 && byte != '\n')
      line += byte;
    close(output[0]);
    port_ = line.empty() ? 0 : std::stoi(line);
  }
  ~HttpsTestServer() {
    if (input_ >= 0) close(input_);
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  HttpsTestServer(const HttpsTestServer&) = delete;
  HttpsTestServer& operator=(const HttpsTestServer&) = delete;

  bool Running() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  std::string Url(const std::string& path) const { return Origin() + path; }
  std::string AuthorityFile() const { return Folder() + "/ca.pem"; }

  // Serves `content` at `path` (beginning with "/").
  void Put(const std::string& path, const std::string& content) const {
    const std::filesystem::path file = Folder() + "/www" + path;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
  }
  // The request lines so far ("GET /path HTTP/1.1"), and "PLAIN" for a connection without TLS.
  std::vector<std::string> Requests() const {
    std::vector<std::string> lines;
    std::ifstream log(Folder() + "/requests.log");
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  // The whole head of the last request.
  std::string LastRequestHeaders() const {
    std::ifstream file(Folder() + "/last-request.txt", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
  }
  int CountRequests(const std::string& path) const {
    const std::vector<std::string> lines = Requests();
    return static_cast<int>(std::count(lines.begin(), lines.end(), "GET " + path + " HTTP/1.1"));
  }

 private:
  std::string Folder() const { return folder_.path().toStdString(); }

  QTemporaryDir folder_;
  pid_t pid_ = -1;
  int input_ = -1;
  int port_ = 0;
};
