#pragma once
// The configuration file (".qzp"): CNF, CNF2 and the correction map of the session as text, CRLF
// line ends, in the sections STANDARTCONF, STANDARTCONF2 and MAPINGCONF (MAPINGCONF1 and MAPINGCONF2,
// pages 1 and 2, are read but never written). The file carries no checksum and no ECU identity.

#include <cstddef>
#include <optional>
#include <string>

#include "session/EcuSession.h"
#include "session/Tokenizer.h"  // the result codes

// Larger files are refused; the program writes about 3.5 KB.
constexpr std::size_t kMaxConfigurationFileBytes = 4 * 1024 * 1024;

// The result of a file that read without fault but holds none of the configuration's sections (an
// empty file, a README, a register file): it is not a configuration file.
constexpr int kFileHoldsNoConfiguration = -11;  // apart from -10, a check value that did not match

// Writes CNF, CNF2 and map page 0 to path, replacing the file only once all of it is written. On
// success ends in the saved state, remembers the file as it now is on disk
// (EcuSession::LastFileOnDisk) and returns kFileOk; otherwise returns kFileCannotOpen, sets `error`
// (when given) to why (platform/RegularFile.h) and changes nothing, in the session or on disk.
// `content` (ContentToSave when not given) is what the file gets: a save asked for while a read of
// the ECU was under way writes the user's work as it was when that read began.
int SaveConfigurationFile(EcuSession& session, const std::string& path, int* error = nullptr,
                          const std::optional<EcuSession::FileContent>& content = std::nullopt);

// What a save asked for now writes: the working copy, or, while a read of the ECU replaces it block by
// block, the working copy as it was when the read began. A file never takes part of another ECU's
// configuration.
EcuSession::FileContent ContentToSave(const EcuSession& session);

// Reads path and, only when the whole file read without fault and held at least one of the
// configuration's sections, replaces what it holds: CNF (then sanitised and scheduled for sending),
// CNF2, map pages (each scheduled). Ends in the saved state and remembers the file as it is on disk.
// kFileOk, kFileCannotOpen (with `error`, when given, set to why), kFileHoldsNoConfiguration, or the
// header or token code at which reading stopped; on failure the session is untouched.
int LoadConfigurationFile(EcuSession& session, const std::string& path, int* error = nullptr);
