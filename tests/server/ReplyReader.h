#pragma once

// Reads the server's output one reply at a time by the shape of each
// command's reply, as a client does, so that a long exchange can be judged
// reply by reply. Every reader stops with `ReplyCut` when the output ends
// before the reply does (a server that died or was killed).

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace server_test {

// The output ended, or held a line no reply of that command can hold.
struct ReplyCut : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A state in wire form: its lines (locations, zone, values), kept as the
// server wrote them so that two states compare as text.
using WireState = std::string;
// An edge block: its count line, its edge lines and its closing ".".
using WireEdges = std::string;

struct Trace {
    int steps = 0;
    int loopSteps = 0;
    // steps + 1 states; edges[k] leads from states[k] to states[k + 1].
    std::vector<WireState> states;
    std::vector<WireEdges> edges;
};

// One entry of a getTransitions reply.
struct TransitionEntry {
    std::string tag;
    WireState source;
    WireEdges edges;
    WireState successor;
};

struct Reply {
    // The whole reply as written, for failure messages.
    std::string text;
    bool ok = false;
    // The lines between "error" and "." of an error reply.
    std::string error;
    // newXMLSystem2: "1" installed, "0" refused with diagnostics.
    bool installed = false;
    std::string diagnostics;
    // modelCheck.
    std::string verdict;
    bool hasTrace = false;
    Trace trace;
    // getInitialState.
    bool hasState = false;
    WireState state;
    // getTransitions.
    std::vector<TransitionEntry> transitions;
};

class ReplyReader {
public:
    explicit ReplyReader(const std::string& output) : output_(output) {}

    // The greeting "ok", ".".
    void greeting() {
        Reply reply = start();
        if (reply.ok) expect(".");
    }
    // setOptions: "ok", ".".
    Reply options() {
        Reply reply = start();
        if (reply.ok) expect(".");
        return finish(reply);
    }
    // newXMLSystem2: diagnostics up to ".", then "0", or "1", the variable
    // and clock lists and the processes up to ".".
    Reply load() {
        Reply reply = start();
        if (!reply.ok) return finish(reply);
        const size_t diagnosticsStart = at_;
        for (std::string tag = line(); tag != "."; tag = line()) {
            if (tag != "error" && tag != "warning") throw cut("a diagnostic tag", tag);
            field();
            line();
            field();
        }
        reply.diagnostics = output_.substr(diagnosticsStart, at_ - diagnosticsStart);
        const std::string outcome = line();
        if (outcome != "0" && outcome != "1") throw cut("0 or 1", outcome);
        reply.installed = outcome == "1";
        if (reply.installed) {
            line();
            line();
            for (std::string process = line(); process != "."; process = line()) {
                line();
                for (std::string parameter = line(); parameter != "."; parameter = line()) field();
            }
        }
        return finish(reply);
    }
    // modelCheck: the verdict, then "-1 0 " or a trace closed by ".".
    Reply check() {
        Reply reply = start();
        if (!reply.ok) return finish(reply);
        reply.verdict = line();
        const std::string head = line();
        if (head == "-1 0 ") return finish(reply);
        reply.hasTrace = true;
        Trace& trace = reply.trace;
        if (std::sscanf(head.c_str(), "%d %d", &trace.steps, &trace.loopSteps) != 2 || trace.steps < 0)
            throw cut("the trace's lengths", head);
        trace.states.push_back(state());
        for (int step = 0; step < trace.steps; ++step) {
            trace.edges.push_back(edges());
            trace.states.push_back(state());
        }
        expect(".");
        return finish(reply);
    }
    // getInitialState: a state, or "." when the initial invariants cannot hold.
    Reply initialState() {
        Reply reply = start();
        if (!reply.ok) return finish(reply);
        if (peek() == ".") {
            line();
        } else {
            reply.hasState = true;
            reply.state = state();
        }
        return finish(reply);
    }
    // getTransitions: tagged entries up to ".".
    Reply transitions() {
        Reply reply = start();
        if (!reply.ok) return finish(reply);
        for (std::string tag = line(); tag != "."; tag = line()) {
            TransitionEntry entry{tag, {}, {}, {}};
            if (tag == "0" || tag == "2") {
                entry.source = state();
                entry.edges = edges();
                if (tag == "0") entry.successor = state();
            } else if (tag == "1") {
                entry.source = state();
            } else if (tag != "3") {
                throw cut("a transition tag", tag);
            }
            reply.transitions.push_back(entry);
        }
        return finish(reply);
    }

    bool atEnd() const { return at_ >= output_.size(); }
    // What is left of the output, for failure messages.
    std::string rest() const { return output_.substr(std::min(at_, output_.size())); }

private:
    // "ok", or "error", the message lines and ".".
    Reply start() {
        replyStart_ = at_;
        Reply reply;
        const std::string first = line();
        if (first == "ok") {
            reply.ok = true;
        } else if (first == "error") {
            for (std::string text = line(); text != "."; text = line()) {
                if (!reply.error.empty()) reply.error += '\n';
                reply.error += text;
            }
        } else {
            throw cut("ok or error", first);
        }
        return reply;
    }
    Reply& finish(Reply& reply) {
        reply.text = output_.substr(replyStart_, at_ - replyStart_);
        return reply;
    }

    std::string peek() {
        const size_t saved = at_;
        std::string next = line();
        at_ = saved;
        return next;
    }
    std::string line() {
        const size_t end = output_.find('\n', at_);
        if (end == std::string::npos) throw ReplyCut("the output ends in the middle of a reply: " + rest());
        std::string text = output_.substr(at_, end - at_);
        at_ = end + 1;
        return text;
    }
    void expect(const std::string& wanted) {
        const std::string got = line();
        if (got != wanted) throw cut("\"" + wanted + "\"", got);
    }
    // A text field: up to the first "." that is not doubled, and its newline.
    void field() {
        for (;;) {
            if (at_ >= output_.size()) throw ReplyCut("the output ends inside a text field");
            if (output_[at_] == '.') {
                if (at_ + 1 < output_.size() && output_[at_ + 1] == '.') {
                    at_ += 2;
                    continue;
                }
                ++at_;
                expect("");
                return;
            }
            ++at_;
        }
    }
    // Locations up to ".", constraints of four lines up to ".", values up to ".".
    WireState state() {
        const size_t begin = at_;
        while (line() != ".") {
        }
        for (std::string clock = line(); clock != "."; clock = line()) {
            line();
            line();
            expect(".");
        }
        while (line() != ".") {
        }
        return output_.substr(begin, at_ - begin);
    }
    WireEdges edges() {
        const size_t begin = at_;
        const std::string count = line();
        int n = -1;
        if (std::sscanf(count.c_str(), "%d", &n) != 1 || n < 0) throw cut("an edge count", count);
        for (int edge = 0; edge < n; ++edge) line();
        expect(".");
        return output_.substr(begin, at_ - begin);
    }
    ReplyCut cut(const std::string& wanted, const std::string& got) const {
        return ReplyCut("expected " + wanted + " but read \"" + got + "\" in the reply starting: " +
                        output_.substr(replyStart_, 400));
    }

    const std::string& output_;
    size_t at_ = 0;
    size_t replyStart_ = 0;
};

}  // namespace server_test
