/*
 * Walks a net file and a tree file in step and joins each net's pin names to the tree nodes they
 * belong to. Each call of next takes one tree and one NET record, then checks that names, pin
 * counts and pin kinds agree. The net file arrives in runs of lines, kept in run_ and consumed
 * line by line. The first failure is kept and ends the reading for good.
 */
#include "tree/named_tree_reader.h"

#include "net/first_word.h"
#include "net/record_scanner.h"

NamedTreeReader::NamedTreeReader(int netFd, std::string netPath, int treeFd, std::string treePath)
    : net_(netFd), netPath_(std::move(netPath)), tree_(treeFd, treePath), treePath_(treePath) {}

// The start of the next line of the net file, in a run as LineReader hands
// them out (whole lines, with the room a RecordScanner reads into).
bool NamedTreeReader::nextNetLine(const char*& line) {
    // The line is handed out but not removed from run_: the caller must drop it after scanning, or
    // the next call returns the same line again.
    if (run_.empty()) {
        if (!net_.nextLines(run_)) {
            if (!net_.failure().empty()) {
                failure_ = Failure{netPath_, 0, net_.failure()};
            } else if (net_.wordTooLong()) {
                // netLine_ counts the lines already handed out, so the line that could not be read
                // is the one after it.
                failure_ = Failure{netPath_, netLine_ + 1, "word too long"};
            }
            return false;
        }
    }
    line = run_.data();
    ++netLine_;
    return true;
}

// Returns false in every case, so that a caller can report and leave in one statement; an earlier
// failure is not overwritten.
bool NamedTreeReader::mismatch(const std::string& what) {
    if (!failure_) {
        failure_ = Failure{netPath_, netLine_,
                           what + ": this net file and the tree file " + treePath_ +
                               " do not pair (convert it again, or see --check)"};
    }
    return false;
}

// The next NET ... ENDNET record: its name, its pins' names and kinds.
bool NamedTreeReader::readNetRecord(std::string& name, std::vector<std::string>& pins,
                                    std::vector<bool>& sources) {
    pins.clear();
    sources.clear();
    const char* line = nullptr;
    bool inNet = false;
    while (nextNetLine(line)) {
        // Words as the conversion splits them, the line end's CR aside.
        RecordScanner scan(line);
        const Keyword keyword = keywordOf(scan.word());
        const std::string_view word = scan.word();
        // The scanner has found where the next line starts, which saves a second search for the
        // line end.
        run_.remove_prefix(static_cast<std::size_t>(scan.next() - line));
        if (keyword == Keyword::net) {
            if (inNet) return mismatch("a NET without its ENDNET");
            name.assign(word);
            inNet = true;
        } else if (keyword == Keyword::source || keyword == Keyword::sink) {
            if (!inNet) return mismatch("a pin outside any net");
            pins.emplace_back(word);
            sources.push_back(keyword == Keyword::source);
        } else if (keyword == Keyword::endnet) {
            if (!inNet) return mismatch("an ENDNET without its NET");
            return true;
        }
    }
    // The loop ends alike at the end of the file and on a read failure. Only an end outside a
    // record is a clean one: false with failure_ unset.
    if (failure_) return false;
    if (inNet) return mismatch("a NET without its ENDNET");
    return false;
}

bool NamedTreeReader::next(NamedTree& net) {
    if (failure_) return false;
    std::uint64_t strayPins = 0;
    const bool hasTree = tree_.nextNet(net.name, net.nodes, strayPins);
    if (tree_.failure()) {
        failure_ = tree_.failure();
        return false;
    }
    if (strayPins != 0) return mismatch("the tree file holds pins outside any tree");
    std::string netName;
    // The record is read even when the trees have run out, so that a surplus net is noticed. Its
    // name goes into a string of its own because net.name already holds the tree's.
    const bool hasNet = readNetRecord(netName, net.pinNames, sources_);
    if (failure_) return false;
    if (!hasTree && !hasNet) return false;
    if (hasTree != hasNet)
        return mismatch(hasNet ? "more nets than trees" : "more trees than nets");
    if (netName != net.name) return mismatch("net " + netName + " meets tree " + net.name);
    net.pinNodes.clear();
    for (std::size_t i = 0; i < net.nodes.size(); ++i) {
        if (net.nodes[i].type == TreeNode::Type::steiner) continue;
        const std::size_t k = net.pinNodes.size();
        // The bound is tested before the index, as the tree may have more pins than the record.
        // Nodes source, steiner, sink against the pins Source, Sink give pinNodes 0 and 2.
        if (k >= sources_.size() || sources_[k] != (net.nodes[i].type == TreeNode::Type::source)) {
            return mismatch("net " + netName + " has other pins than its tree");
        }
        net.pinNodes.push_back(i);
    }
    // The loop catches surplus tree pins; this catches surplus net pins, such as three names for
    // two pin nodes. The caller may use `net` only after true, as a failure leaves it partly
    // filled.
    if (net.pinNodes.size() != net.pinNames.size()) {
        return mismatch("net " + netName + " has other pins than its tree");
    }
    return true;
}
