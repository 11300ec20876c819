#pragma once
// The analysis file (".qza"): one AnalysisBlock as text, CRLF line ends, in the section MAPANALISYS.

#include <cstddef>
#include <string>

#include "session/AnalysisBlock.h"
#include "session/EcuSession.h"
#include "session/Tokenizer.h"  // the result codes

// Larger files are refused; the program writes about 42 KB.
constexpr std::size_t kMaxAnalysisFileBytes = 4 * 1024 * 1024;

// Writes block to path, labelling the cells with the axes of the session's map type (CNF item 26),
// which also become the program's current axes. kFileOk, or kFileCannotOpen when the file could not
// be written (an existing file then stays as it was).
int SaveAnalysisFile(const EcuSession& session, const std::string& path, const AnalysisBlock& block);

// Reads path into block. Any result but kFileOk leaves block untouched. Bytes 0-19 of a loaded block
// are zero; a file without any section loads as an all-zero block.
int LoadAnalysisFile(const std::string& path, AnalysisBlock& block);
