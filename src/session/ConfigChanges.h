#pragma once
// Who listens to the working configuration: a revision per block and one for "the whole working
// configuration was replaced", and the listeners told of every change. Windows reload from these
// notices instead of polling. User-interface thread only.

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

enum class ConfigBlock { Cnf, Cnf2, MapPage0, MapPage1, MapPage2 };
constexpr int kConfigBlocks = 5;

constexpr ConfigBlock MapPageBlock(int page) {
  return static_cast<ConfigBlock>(static_cast<int>(ConfigBlock::MapPage0) + page);
}

// What one operation of the session did to the working configuration.
struct ConfigChange {
  bool replaced = false;  // read from the ECU, file opened, factory defaults
  std::array<bool, kConfigBlocks> blocks{};

  bool Changed(ConfigBlock block) const { return blocks[static_cast<std::size_t>(block)]; }
  bool Any() const;
};

class ConfigChangeNotice {
 public:
  using Listener = std::function<void(const ConfigChange&)>;

  // Listens while it lives; the notice must outlive it.
  class Registration {
   public:
    Registration() = default;
    Registration(Registration&& other) noexcept { *this = std::move(other); }
    Registration& operator=(Registration&& other) noexcept;
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

   private:
    friend class ConfigChangeNotice;
    Registration(ConfigChangeNotice* notice, int id) : notice_(notice), id_(id) {}
    ConfigChangeNotice* notice_ = nullptr;
    int id_ = 0;
  };

  [[nodiscard]] Registration Listen(Listener listener);

  std::uint64_t Revision(ConfigBlock block) const { return revisions_[static_cast<std::size_t>(block)]; }
  std::uint64_t ReplacedRevision() const { return replacedRevision_; }

  // Raises the revisions the change names, once each, and tells every listener; an empty change
  // raises nothing.
  void Publish(const ConfigChange& change);

 private:
  void Unlisten(int id);

  std::array<std::uint64_t, kConfigBlocks> revisions_{};
  std::uint64_t replacedRevision_ = 0;
  std::vector<std::pair<int, Listener>> listeners_;
  int nextId_ = 1;
};
