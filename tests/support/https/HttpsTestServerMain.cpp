// A small HTTPS server for the update check's tests, run as a process of its own:
//   mervane-test-https-server <folder>
// It makes a certificate authority and a certificate for 127.0.0.1 signed by it, writes the
// authority to <folder>/ca.pem, serves the files under <folder>/www, logs every request line to
// <folder>/requests.log and the last request whole to last-request.txt, prints its port on a line of
// its own and runs until its input ends.
//
// Routes besides plain files (each answer closes the connection):
//   /redirect/<path>       302 to https://127.0.0.1:<port>/<path>
//   /redirect-http/<path>  302 to http://127.0.0.1:<port>/<path>
//   /moved-nowhere/<path>  302 without Location, the file as its body
//   /slow/<path>           the file, 512 bytes every 100 ms
//   /short/<path>          the file, announced 1000 bytes longer than it is
//   /endless               a body without end
// A connection that does not begin with a TLS handshake is logged as "PLAIN".
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Set once from the command line before any thread starts; every file the server reads or writes
// lies under it.
std::string gFolder;
// Written once, before the accept loop starts the serving threads that read it to build redirect
// addresses.
int gPort = 0;
// Serialises writes to requests.log and last-request.txt from the detached per-connection threads.
std::mutex gLogMutex;

// Reopens the log in append mode for each line and closes it at once, so every line is on disk
// when Log returns.
void Log(const std::string& line) {
  std::lock_guard lock(gLogMutex);
  std::ofstream log(gFolder + "/requests.log", std::ios::app);
  log << line << '\n';
}

// Builds the extension from its configuration text, with `issuer` as the signing certificate and
// `cert` as the subject; any failure ends the process with status 2. X509_add_ext with -1 appends
// to the certificate's list, which keeps its own copy, so the local one is freed.
void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) {
    std::cerr << "extension " << nid << " failed\n";
    std::exit(2);
  }
  X509_add_ext(cert, extension, -1);
  X509_EXTENSION_free(extension);
}

X509* MakeCertificate(EVP_PKEY* key, const char* commonName, long serial, X509* issuer, EVP_PKEY* issuerKey) {
  X509* cert = X509_new();
  // The version field counts from zero, so 2 means X.509 version 3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  // Valid from one hour before now until one day after.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1,
                             -1, 0);
  X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
  X509* signer = issuer ? issuer : cert;
  // "keyid:always" on the server certificate copies this identifier from the authority, so the
  // authority must get it first.
  AddExtension(cert, signer, NID_subject_key_identifier, "hash");
  if (!issuer) {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  } else {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    AddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
  }
  X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256());
  return cert;
}

// Returns false at the first failed write; with SIGPIPE ignored, a client that has gone shows up
// here as a failed write.
bool SendAll(SSL* ssl, const std::string& data) {
  std::size_t sent = 0;
  while (sent < data.size()) {
    const int count = SSL_write(ssl, data.data() + sent, static_cast<int>(data.size() - sent));
    if (count <= 0) return false;
    sent += static_cast<std::size_t>(count);
  }
  return true;
}

// `path` begins with '/' and is appended to the www folder; any "..", a missing file or a
// directory gives false.
bool ReadFile(const std::string& path, std::string& content) {
  const std::string filePath = gFolder + "/www" + path;
  if (path.find("..") != std::string::npos || !std::filesystem::is_regular_file(filePath)) return false;
  std::ifstream file(filePath, std::ios::binary);
  if (!file) return false;
  std::ostringstream bytes;
  bytes << file.rdbuf();
  content = bytes.str();
  return true;
}

// A negative length leaves out Content-Length, so the body ends only when the connection closes.
// Head("404 Not Found", 9) gives the status line, "Connection: close", "Content-Length: 9" and the
// blank line.
std::string Head(const char* status, long long length, const std::string& extra = {}) {
  std::string head = std::string("HTTP/1.1 ") + status + "\r\nConnection: close\r\n" + extra;
  if (length >= 0) head += "Content-Length: " + std::to_string(length) + "\r\n";
  return head + "\r\n";
}

void Answer(SSL* ssl, const std::string& path) {
  const std::string origin = "127.0.0.1:" + std::to_string(gPort);
  std::string content;
  if (path.rfind("/redirect-http/", 0) == 0) {
    SendAll(ssl, Head("302 Found", 0, "Location: http://" + origin + "/" + path.substr(15) + "\r\n"));
  } else if (path.rfind("/redirect/", 0) == 0) {
    SendAll(ssl, Head("302 Found", 0, "Location: https://" + origin + "/" + path.substr(10) + "\r\n"));
  } else if (path.rfind("/moved-nowhere/", 0) == 0 && ReadFile(path.substr(14), content)) {
    SendAll(ssl, Head("302 Found", static_cast<long long>(content.size())) + content);
  } else if (path.rfind("/slow/", 0) == 0 && ReadFile(path.substr(5), content)) {
    if (!SendAll(ssl, Head("200 OK", static_cast<long long>(content.size())))) return;
    // A 2000-byte file goes out as four slices, taking about 400 ms.
    for (std::size_t at = 0; at < content.size(); at += 512) {
      if (!SendAll(ssl, content.substr(at, 512))) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  } else if (path.rfind("/short/", 0) == 0 && ReadFile(path.substr(6), content)) {
    // The connection closes 1000 bytes before the announced length is reached.
    SendAll(ssl, Head("200 OK", static_cast<long long>(content.size()) + 1000) + content);
  } else if (path == "/endless") {
    // Blocks of 4096 bytes every 5 ms until a write fails.
    if (!SendAll(ssl, Head("200 OK", -1))) return;
    const std::string block(4096, 'x');
    while (SendAll(ssl, block)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  } else if (ReadFile(path, content)) {
    SendAll(ssl, Head("200 OK", static_cast<long long>(content.size())) + content);
  } else {
    SendAll(ssl, Head("404 Not Found", 9) + "not found");
  }
}

void Serve(SSL_CTX* context, int connection) {
  unsigned char first = 0;
  // Peeks without consuming the byte, so SSL_accept still reads the whole first record; 0x16 is
  // the TLS handshake record type.
  if (recv(connection, &first, 1, MSG_PEEK) != 1 || first != 0x16) {
    Log("PLAIN");
    close(connection);
    return;
  }
  SSL* ssl = SSL_new(context);
  SSL_set_fd(ssl, connection);
  if (SSL_accept(ssl) == 1) {
    std::string request;
    char buffer[1024];
    // Reads until the blank line that ends the headers, 16384 bytes, or a failed read; any body is
    // ignored.
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
      const int count = SSL_read(ssl, buffer, sizeof buffer);
      if (count <= 0) break;
      request.append(buffer, static_cast<std::size_t>(count));
    }
    // The request line is "METHOD target VERSION"; the target lies between the first two spaces.
    const std::string line = request.substr(0, request.find("\r\n"));
    Log(line);
    {
      std::lock_guard lock(gLogMutex);
      std::ofstream(gFolder + "/last-request.txt", std::ios::trunc) << request;
    }
    const std::size_t start = line.find(' ');
    const std::size_t end = line.find(' ', start + 1);
    if (start != std::string::npos && end != std::string::npos)
      Answer(ssl, line.substr(start + 1, end - start - 1));
    // Sends close_notify before the socket closes.
    SSL_shutdown(ssl);
  } else {
    Log("HANDSHAKE-FAILED");
  }
  SSL_free(ssl);
  close(connection);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: mervane-test-https-server <folder>\n";
    return 2;
  }
  gFolder = argv[1];
  // Without this, writing to a client that has closed would end the process.
  std::signal(SIGPIPE, SIG_IGN);

  EVP_PKEY* authorityKey = EVP_EC_gen("P-256");
  EVP_PKEY* serverKey = EVP_EC_gen("P-256");
  // The authority signs itself; the server certificate is signed with the authority's key.
  X509* authority = MakeCertificate(authorityKey, "Mervane Test Authority", 1, nullptr, nullptr);
  X509* server = MakeCertificate(serverKey, "127.0.0.1", 2, authority, authorityKey);
  // ca.pem is written before the port is printed, so a test that has read the port can already
  // load the authority.
  FILE* pem = std::fopen((gFolder + "/ca.pem").c_str(), "w");
  if (!pem || !PEM_write_X509(pem, authority)) return 2;
  std::fclose(pem);

  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (SSL_CTX_use_certificate(context, server) != 1 || SSL_CTX_use_PrivateKey(context, serverKey) != 1)
    return 2;

  const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  // Zeroed, so the port is 0 and the system chooses a free one, read back by getsockname.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 64) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return 2;
  gPort = ntohs(address.sin_port);
  // std::endl flushes, so the starting test can read the port through a pipe at once.
  std::cout << gPort << std::endl;

  // The test that started us holds our input; when it ends, so do we.
  std::thread([] {
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    // _exit ends the whole process, accept loop and serving threads included, without running
    // destructors.
    _exit(0);
  }).detach();

  for (;;) {
    // Each connection is served on its own detached thread; a failed accept is simply retried.
    const int connection = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    std::thread(Serve, context, connection).detach();
  }
}
