#ifndef VELMORA_SUPPORT_STANDARD_OUTPUT_H_
#define VELMORA_SUPPORT_STANDARD_OUTPUT_H_

#include <string_view>

/// Writes `text` to standard output at once, through the descriptor (not
/// stdio, whose buffered failures lose their reason). The first failure is
/// reported as "velmora: standard output: REASON" and later writes are
/// dropped. Returns false once standard output has failed.
bool writeStandardOutput(std::string_view text);

/// Reports a failed write on standard output made elsewhere (an OutputBuffer on
/// descriptor 1); only the first failure of the process is reported.
void noteStandardOutputFailure(int error);

/// Whether every write on standard output so far succeeded, stdio's included
/// (flushed here); reports a stdio failure not yet reported.
bool standardOutputSucceeded();

#endif  // VELMORA_SUPPORT_STANDARD_OUTPUT_H_
