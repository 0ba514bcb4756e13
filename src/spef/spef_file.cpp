#include "spef/spef_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

std::string spefDate() {
    std::time_t now = std::time(nullptr);
    if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH")) {
        char* end = nullptr;
        const long long seconds = std::strtoll(epoch, &end, 10);
        if (end != epoch && *end == '\0' && seconds >= 0) now = static_cast<std::time_t>(seconds);
    }
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &utc);
    return text;
}

// A file opened for reading, closed when it goes.
class ReadFile {
  public:
    explicit ReadFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~ReadFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;
    int fd() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::optional<ConversionFailure> writeSpef(const std::string& netPath, const std::string& netLabel,
                                           const std::string& treePath,
                                           const std::string& treeLabel, int spefFd,
                                           const std::string& spefLabel, std::string_view circuit,
                                           const WireValues& wire) {
    // Read a second time: a FIFO would wait for a writer that never comes.
    struct stat status {};
    if (::stat(netPath.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
        return ConversionFailure{netLabel, 0,
                                 "--spef reads the net file a second time: it must be a regular "
                                 "file"};
    }
    const ReadFile net(netPath);
    if (net.fd() < 0) return ConversionFailure{netLabel, 0, std::strerror(errno)};
    if (treePath.empty()) {
        return ConversionFailure{treeLabel, 0,
                                 "--spef reads the tree back: it cannot be a FIFO or device"};
    }
    const ReadFile tree(treePath);
    if (tree.fd() < 0) return ConversionFailure{treeLabel, 0, std::strerror(errno)};
    NamedTreeReader reader(net.fd(), netLabel, tree.fd(), treeLabel);
    std::string name;
    if (auto failure = reader.readHeader(name)) return failure;
    OutputBuffer out(spefFd);
    writeSpefHeader(out, circuit, spefDate());
    NamedTree named;
    while (out.error() == 0 && reader.next(named)) {
        if (auto fault = writeSpefNet(out, named, wire)) {
            return ConversionFailure{netLabel, 0, *fault};
        }
    }
    if (reader.failure()) return reader.failure();
    if (!out.flush()) return ConversionFailure{spefLabel, 0, std::strerror(out.error())};
    return std::nullopt;
}
