// mervane-make-upd: writes a firmware package for chosen platforms in the simulator's record
// encoding, and optionally its upgrade descriptor, so that a person can run an upgrade against the
// simulated device. The programmed image reports the version the descriptor offers.
//
//   mervane-make-upd --platform N [--platform N ...] --out FILE.upd [--descriptor FILE.txt] [--version 3.7A]
//                    [--damage wrong-check|number-missing|checked-word|unchecked-word]

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sim/BootImage.h"
#include "sim/PackageMaker.h"
#include "sim/SimPlatforms.h"
#include "upgrade/UpgradeDescriptor.h"

namespace {

// Printed for an unknown option, a missing value, a bad damage kind, or a missing --platform or
// --out; each of these exits with status 2.
void Usage() {
  std::fprintf(stderr,
               "usage: mervane-make-upd --platform N [--platform N ...] --out FILE.upd\n"
               "                        [--descriptor FILE.txt] [--version X.Y] [--damage KIND]\n"
               "  --platform N     a platform number (1-66) whose firmware the package carries\n"
               "  --out FILE       the package to write\n"
               "  --descriptor F   also write an upgrade descriptor naming the package (DOLVEX.txt for the\n"
               "                   ECU, VARNEL_CONNECT_PANEL.txt for the interface), beside the package\n"
               "  --version X.Y    the version, two hexadecimal numbers, that the descriptor offers and the\n"
               "                   programmed image reports (default 4.7A)\n"
               "  --damage KIND    damage the last section: wrong-check, number-missing, checked-word,\n"
               "                   unchecked-word\n");
}

// The stream's state after close() is returned, so a failure to open, to write or to flush all
// give false. The file is opened in binary mode, so the bytes of the text are written unchanged.
bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> platforms;
  std::string out, descriptor, version = "4.7A";
  sim::PackageDamage damage = sim::PackageDamage::None;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Every option takes a value, so an option in the last position prints the usage and exits
    // with 2; otherwise i moves past the value before the option is matched.
    const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!value) {
      Usage();
      return 2;
    }
    ++i;
    if (option == "--platform") {
      char* end = nullptr;
      // Base 0 accepts decimal, hexadecimal with 0x, or octal with a leading 0; the end check
      // rejects trailing text such as 12a.
      const long number = std::strtol(value, &end, 0);
      // A number must lie between 0 and kSimPlatformCount minus one and name a platform whose
      // real() is true; otherwise the tool stops with status 2.
      if (*end != '\0' || number < 0 || number >= sim::kSimPlatformCount ||
          !sim::SimPlatformOf(static_cast<int>(number)).real()) {
        std::fprintf(stderr, "mervane-make-upd: %s is no platform\n", value);
        return 2;
      }
      // Each --platform adds one section in the order given, and a repeated number adds another
      // section.
      platforms.push_back(static_cast<int>(number));
    } else if (option == "--out") {
      out = value;
    } else if (option == "--descriptor") {
      descriptor = value;
    } else if (option == "--version") {
      version = value;
    } else if (option == "--damage") {
      const std::string kind = value;
      if (kind == "wrong-check")
        damage = sim::PackageDamage::WrongCheckValue;
      else if (kind == "number-missing")
        damage = sim::PackageDamage::NumberMissing;
      else if (kind == "checked-word")
        damage = sim::PackageDamage::CheckedWordChanged;
      else if (kind == "unchecked-word")
        damage = sim::PackageDamage::UncheckedWordChanged;
      else {
        Usage();
        return 2;
      }
    } else {
      Usage();
      return 2;
    }
  }
  // At least one platform and an output path are required; --descriptor, --version and --damage
  // may be left out.
  if (platforms.empty() || out.empty()) {
    Usage();
    return 2;
  }
  // The version word as the program reads it from the descriptor becomes the image's first word, which
  // the programmed firmware reports as its version.
  const std::string packageName = std::filesystem::path(out).filename().string();
  // The version is checked by building the same descriptor text that would be written and parsing
  // it. A version the parser rejects therefore fails here, before any file is written.
  const auto read = ParseDescriptor(sim::DescriptorText(version, packageName), ".");
  if (!read) {
    std::fprintf(stderr, "mervane-make-upd: %s is no version (two hexadecimal numbers, like 3.7A)\n",
                 version.c_str());
    return 2;
  }
  // Word 0 of every image is the parsed version word, and every other index takes the simulator's
  // sample data.
  const auto data = [word = read->version](std::uint32_t index) {
    return index == 0 ? word : sim::SampleImageData(index);
  };
  std::vector<sim::PackageSection> sections;
  for (int number : platforms) sections.push_back(sim::MakeSection(number, data));
  // Only the section of the platform named last carries the chosen damage; with None it is left
  // intact.
  sections.back().damage = damage;
  // A failed write exits with status 1, which keeps it apart from the usage errors' status 2.
  if (!WriteFile(out, sim::PackageText(sections))) {
    std::fprintf(stderr, "mervane-make-upd: cannot write %s\n", out.c_str());
    return 1;
  }
  if (!descriptor.empty()) {
    const std::filesystem::path packagePath(out);
    // The descriptor goes beside the package: --out dir/a.upd with --descriptor DOLVEX.txt writes
    // dir/DOLVEX.txt, while --out a.upd writes DOLVEX.txt in the current directory.
    const std::filesystem::path descriptorPath = packagePath.has_parent_path()
                                                     ? packagePath.parent_path() / descriptor
                                                     : std::filesystem::path(descriptor);
    // The package is named here by its file name alone, the same text that was parsed above.
    if (!WriteFile(descriptorPath.string(), sim::DescriptorText(version, packageName))) {
      std::fprintf(stderr, "mervane-make-upd: cannot write %s\n", descriptorPath.c_str());
      return 1;
    }
  }
  return 0;
}
