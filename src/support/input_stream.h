#ifndef VELMORA_SUPPORT_INPUT_STREAM_H_
#define VELMORA_SUPPORT_INPUT_STREAM_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

/// Reads an input file descriptor in blocks, the one way every reader takes
/// its bytes: a file that starts with the gzip magic bytes is decompressed on
/// the fly (members one after another, as gzip writes them, and zeros after
/// the last, as gzip reads them), and a NUL byte
/// anywhere in the text refuses the file as binary. Memory stays bounded: one
/// compressed block and zlib's window.
class InputStream {
  public:
    /// Reads `fd`, which the caller owns. With `gzipExpected` (a file whose
    /// name ends in ".gz") a file without the magic bytes is an error.
    explicit InputStream(int fd, bool gzipExpected = false);
    ~InputStream();
    InputStream(const InputStream&) = delete;
    InputStream& operator=(const InputStream&) = delete;

    /// Up to `size` bytes of text into `into`: the number read, 0 at the end,
    /// -1 on a failure (see `failure`; the same failure ever after).
    ssize_t read(char* into, std::size_t size);

    /// Why reading failed: the read's error, a corrupt or cut gzip file, or
    /// "not a text file (NUL byte at offset K)", K counting text bytes from 0.
    const std::string& failure() const { return failure_; }

    /// Whether the file is being decompressed (known once reading began).
    bool compressed() const { return inflater_ != nullptr; }

    /// Whether a name ends in ".gz".
    static bool namedGzip(const std::string& path);

    /// Refuses a file without the magic bytes, as the constructor's
    /// `gzipExpected` does: for a reader that learns the name later.
    void expectGzip(bool expected) { gzipExpected_ = expected; }

  private:
    ssize_t readRaw(char* into, std::size_t size);
    ssize_t inflateSome(char* into, std::size_t size);
    bool startInflating();
    ssize_t fail(std::string reason);

    struct Inflater;
    int fd_;
    bool gzipExpected_;
    bool started_ = false;
    bool atEnd_ = false;
    std::string failure_;
    std::uint64_t offset_ = 0;  // text bytes handed out so far
    std::string pending_;       // bytes read to look for the magic, handed out first
    std::unique_ptr<Inflater> inflater_;
};

#endif  // VELMORA_SUPPORT_INPUT_STREAM_H_
