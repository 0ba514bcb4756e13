#ifndef VELMORA_SUPPORT_FAILURE_H_
#define VELMORA_SUPPORT_FAILURE_H_

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

/// Why a run stopped: the file concerned, the physical line (0 when the
/// failure concerns the whole file) and the reason, for "file:line: reason".
struct Failure {
    std::string file;
    std::uint64_t line = 0;
    std::string reason;
};

/// Where a unit below the commands tells what is no failure (a wait, a
/// clean-up) as it happens: the command's way of saying it.
using Notes = std::function<void(const std::string& file, const std::string& text)>;

/// Notes that go to standard error as reportNote writes them.
Notes notesOnStandardError();

/// Writes "velmora: FILE[:LINE]: REASON" and a line feed to standard error,
/// control characters escaped.
void reportFailure(const Failure& failure);

/// What a command tells on standard error that is no failure: a summary, a
/// count, a warning. The same form: "velmora: FILE[:LINE]: TEXT".
void reportNote(const std::string& file, std::uint64_t line, const std::string& text);
inline void reportNote(const std::string& file, const std::string& text) {
    reportNote(file, 0, text);
}

#endif  // VELMORA_SUPPORT_FAILURE_H_
