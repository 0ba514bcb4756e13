#include "net/long_line.h"

#include "net/first_word.h"
#include "net/record_scanner.h"

LongLine::LongLine(std::size_t wordLimit) : wordLimit_(wordLimit) {}

void LongLine::reset() {
    // It grows with what is kept: at most the first word, a stand-in, two
    // whole words and their separators.
    buffer_.assign(kLeadIn, '\n');
    wordIndex_ = 0;
    wordLength_ = 0;
    inWord_ = false;
    carriageReturnHeld_ = false;
    keep_ = Keep::none;
    record_ = Record::unknown;
}

bool LongLine::feed(std::string_view bytes) {
    for (const char c : bytes) {
        // Once every word that is kept has passed, the rest is skipped unseen.
        if (record_ != Record::unknown && !inWord_) {
            const std::size_t wordsUsed = record_ == Record::net   ? 2
                                          : record_ == Record::pin ? 4
                                                                   : 1;
            if (wordIndex_ >= wordsUsed) return true;
        }
        // A carriage return waits: before the line feed it belongs to the line end.
        if (carriageReturnHeld_) {
            carriageReturnHeld_ = false;
            if (!put('\r')) return false;
        }
        if (c == '\r') {
            carriageReturnHeld_ = true;
        } else if (!put(c)) {
            return false;
        }
    }
    return true;
}

std::string_view LongLine::finish() {
    if (inWord_) endWord();
    // The closing space keeps a carriage return that ends a kept word inside
    // the line from looking like part of the line end.
    append(' ');
    append('\n');
    const std::size_t length = kept().size();
    buffer_.resize(kLeadIn + length + kScannerPadding);
    return {buffer_.data() + kLeadIn, length};
}

bool LongLine::put(char c) {
    if (c == ' ') {
        if (inWord_) endWord();
        return true;
    }
    if (!inWord_) startWord();
    switch (keep_) {
        case Keep::prefix:
            if (wordLength_ < kFirstWordKeep) append(c);
            break;
        case Keep::whole:
            if (wordLength_ == wordLimit_) return false;
            append(c);
            break;
        case Keep::standIn:
        case Keep::none:
            break;
    }
    ++wordLength_;
    return true;
}

void LongLine::startWord() {
    inWord_ = true;
    wordLength_ = 0;
    if (wordIndex_ == 0) {
        keep_ = Keep::prefix;
    } else if (record_ == Record::net && wordIndex_ == 1) {
        keep_ = Keep::whole;
    } else if (record_ == Record::pin && wordIndex_ == 1) {
        keep_ = Keep::standIn;
    } else if (record_ == Record::pin && wordIndex_ <= 3) {
        keep_ = Keep::whole;
    } else {
        keep_ = Keep::none;
    }
    if (keep_ == Keep::none) return;
    if (wordIndex_ > 0) append(' ');
    if (keep_ == Keep::standIn) append('-');
}

void LongLine::endWord() {
    inWord_ = false;
    if (wordIndex_ == 0) {
        const std::string_view first = kept();
        const Keyword keyword = keywordOf(first);
        record_ = keyword == Keyword::net                                  ? Record::net
                  : keyword == Keyword::source || keyword == Keyword::sink ? Record::pin
                                                                           : Record::other;
    }
    ++wordIndex_;
}
