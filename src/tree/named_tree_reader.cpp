#include "tree/named_tree_reader.h"

namespace {

// The next word of `line` at `at`, split at spaces as the conversion splits.
std::string_view nextWord(std::string_view line, std::size_t& at) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t begin = at;
    while (at < line.size() && line[at] != ' ') ++at;
    return line.substr(begin, at - begin);
}

}  // namespace

NamedTreeReader::NamedTreeReader(int netFd, std::string netPath, int treeFd, std::string treePath)
    : net_(netFd), netPath_(std::move(netPath)), tree_(treeFd, treePath), treePath_(treePath) {}

bool NamedTreeReader::nextNetLine(std::string_view& line) {
    if (run_.empty()) {
        if (!net_.nextLines(run_)) {
            if (!net_.failure().empty()) {
                failure_ = ConversionFailure{netPath_, 0, net_.failure()};
            } else if (net_.wordTooLong()) {
                failure_ = ConversionFailure{netPath_, netLine_ + 1, "word too long"};
            }
            return false;
        }
    }
    const std::size_t end = run_.find('\n');  // every run ends with one
    line = run_.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    run_.remove_prefix(end + 1);
    ++netLine_;
    return true;
}

bool NamedTreeReader::mismatch(const std::string& what) {
    if (!failure_) {
        failure_ = ConversionFailure{netPath_, netLine_,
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
    std::string_view line;
    bool inNet = false;
    while (nextNetLine(line)) {
        std::size_t at = 0;
        const std::string_view keyword = nextWord(line, at);
        if (keyword == "NET") {
            if (inNet) return mismatch("a NET without its ENDNET");
            name.assign(nextWord(line, at));
            inNet = true;
        } else if (keyword == "Source" || keyword == "Sink") {
            if (!inNet) return mismatch("a pin outside any net");
            pins.emplace_back(nextWord(line, at));
            sources.push_back(keyword == "Source");
        } else if (keyword == "ENDNET") {
            if (!inNet) return mismatch("an ENDNET without its NET");
            return true;
        }
    }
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
        if (k >= sources_.size() || sources_[k] != (net.nodes[i].type == TreeNode::Type::source)) {
            return mismatch("net " + netName + " has other pins than its tree");
        }
        net.pinNodes.push_back(i);
    }
    if (net.pinNodes.size() != net.pinNames.size()) {
        return mismatch("net " + netName + " has other pins than its tree");
    }
    return true;
}
