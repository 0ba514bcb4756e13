/*
 * Finds leftover temporary files by name and deletes those whose lock it can take. Both removal
 * functions hand removeUnlocked a folder and a name test: one accepts the general form, the other
 * the temporaries of a single target. The name only nominates an entry; the file type and the lock
 * on the opened file decide, and the totals count what was really unlinked.
 */
#include "support/stale_temporaries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include "support/replacement_file.h"

namespace {

constexpr std::size_t kSuffix = 6;  // as mkostemp makes them

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool isLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

std::string removedText(const StaleTemporaries& removed, std::string_view of) {
    std::string text = "removed " + std::to_string(removed.files) +
                       (removed.files == 1 ? " temporary file" : " temporary files");
    if (!of.empty()) text.append(" ").append(of);
    return text + " that runs which did not finish left behind (" + std::to_string(removed.bytes) +
           " bytes freed)";
}

bool isTemporaryName(std::string_view name) {
    const std::string_view infix = kTemporaryInfix;
    // This test comes first because the subtractions below would wrap on a shorter name.
    // "c.tre.velmora-Ab3xZ9" has 20 characters: 5 of base, 9 of infix and 6 of suffix.
    if (name.size() < kSuffix + infix.size() + 1) return false;
    for (const char c : name.substr(name.size() - kSuffix)) {
        if (!isLetterOrDigit(c)) return false;
    }
    if (name.substr(name.size() - kSuffix - infix.size(), infix.size()) != infix) return false;
    const std::string_view base = name.substr(0, name.size() - kSuffix - infix.size());
    for (const std::string_view extension : {".net", ".tre", ".spef"}) {
        // The strict comparison wants something before the extension: ".tre.velmora-Ab3xZ9" leaves
        // the base ".tre" and is refused.
        if (base.size() > extension.size() && endsWith(base, extension)) return true;
    }
    return false;
}

namespace {

// Removes the entries of `folder` that `chosen` picks and no live run holds.
template <class Chosen>
StaleTemporaries removeUnlocked(const std::string& folder, Chosen chosen) {
    StaleTemporaries removed;
    const std::unique_ptr<DIR, int (*)(DIR*)> directory(::opendir(folder.c_str()), ::closedir);
    if (!directory) return removed;  // a folder the run may not list keeps what it holds
    // The directory stream owns this descriptor and closes it. Opening and unlinking through it
    // keeps both in the folder being listed, even if its path is renamed meanwhile.
    const int folderFd = ::dirfd(directory.get());
    while (const dirent* entry = ::readdir(directory.get())) {
        if (!chosen(std::string_view(entry->d_name))) continue;
        // O_NOFOLLOW makes a symbolic link fail here, and O_NONBLOCK keeps a FIFO without a writer
        // from hanging the run before fstat can rule it out.
        const int fd = ::openat(folderFd, entry->d_name,
                                O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
        if (fd < 0) continue;
        struct stat status {};
        // A live run's file is locked; a stale one is not, and stays so
        // while this run holds the lock that lets it go.
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::unlinkat(folderFd, entry->d_name, 0) == 0) {
            ++removed.files;
            removed.bytes += static_cast<std::uint64_t>(status.st_size);
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace

StaleTemporaries removeStaleTemporaries(const std::string& folder) {
    return removeUnlocked(folder, isTemporaryName);
}

StaleTemporaries removeStaleTemporariesOf(const std::string& target) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    const std::string prefix =
        (slash == std::string::npos ? target : target.substr(slash + 1)) + kTemporaryInfix;
    return removeUnlocked(folder, [&prefix](std::string_view name) {
        // For "out/c.spef" the prefix is "c.spef.velmora-", 15 characters, so only names of 21
        // characters pass. The target may have any extension, unlike in isTemporaryName.
        if (name.size() != prefix.size() + kSuffix || name.substr(0, prefix.size()) != prefix) {
            return false;
        }
        for (const char c : name.substr(prefix.size())) {
            if (!isLetterOrDigit(c)) return false;
        }
        return true;
    });
}
