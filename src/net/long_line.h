#ifndef VELMORA_LONG_LINE_H_
#define VELMORA_LONG_LINE_H_

#include <cstddef>
#include <string_view>
#include <vector>

/// Boils a net-file line too long to hold down to what the readers of net
/// files use of it, so that memory stays bounded whatever the line: its first
/// word (cut to kFirstWordKeep bytes, which no keyword reaches), and after
/// "NET" the net name, after "Source" or "Sink" a stand-in for the pin name and
/// the two coordinates. The result splits into the same words, for those
/// readers, as the whole line would, and keeps its carriage-return rule: a
/// carriage return right before the line feed (or the end of the file) is not
/// part of the line.
class LongLine {
  public:
    static constexpr std::size_t kFirstWordKeep = 16;

    /// Words that must be kept (a net name, a coordinate) may hold up to
    /// `wordLimit` bytes.
    explicit LongLine(std::size_t wordLimit);

    /// Starts a new line.
    void reset();

    /// Takes the next bytes of the line, none of them a line feed. Returns false
    /// when a word that must be kept grows past the limit.
    bool feed(std::string_view bytes);

    /// Ends the line and returns what was kept, ending with a line feed, with
    /// the readable bytes around it that a RecordScanner needs. Valid until
    /// the next `reset`.
    std::string_view finish();

  private:
    enum class Record { unknown, net, pin, other };
    enum class Keep { prefix, whole, standIn, none };

    bool put(char c);
    void startWord();
    void endWord();
    void append(char c) { buffer_.push_back(c); }
    std::string_view kept() const { return {buffer_.data() + kLeadIn, buffer_.size() - kLeadIn}; }

    static constexpr std::size_t kLeadIn = 1;
    std::size_t wordLimit_;
    std::vector<char> buffer_;   // a lead-in byte, then what is kept
    std::size_t wordIndex_ = 0;  // words finished so far
    std::size_t wordLength_ = 0;
    bool inWord_ = false;
    bool carriageReturnHeld_ = false;
    Keep keep_ = Keep::none;
    Record record_ = Record::unknown;
};

#endif  // VELMORA_LONG_LINE_H_
