#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "model/GlobalTables.h"
#include "model/Process.h"
#include "model/System.h"
#include "server/CommandLoop.h"
#include "server/Server.h"
#include "tests/fuzz/DiscardingStream.h"
#include "tests/fuzz/Harnesses.h"
#include "tests/fuzz/SeedCorpus.h"


namespace fuzz {

namespace {

// What a well-formed state of a model has lines for: the locations of each
// process, the clocks the client may name, the range of each value the
// client sends (the integers, then the meta variables it sees).
struct Shape {
    std::vector<int> locations;
    int clocks = 0;
    std::vector<std::pair<int, int>> ranges;
};

struct FuzzedModel {
    std::string document;
    std::vector<std::string> properties;
    Shape shape;
};

// Properties every model can be asked, besides those of its verdict list:
// the deadlock atom and each kind of search.
const char* const kCommonProperties[] = {"E<> deadlock", "A[] !deadlock", "E<> true", "A[] true", "E[] true",
                                         "A<> true",     "E<> false"};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    if (file) bytes << file.rdbuf();
    if (!file || bytes.str().empty()) {
        std::fprintf(stderr, "cannot read the model %s\n", path.c_str());
        std::abort();
    }
    return bytes.str();
}

std::string modelCommand(const std::string& document) {
    return "newXMLSystem2\n" + document + (document.ends_with("\n") ? "" : "\n") + ".\n";
}

// Loads the model as a client would and reads what its states hold from
// the compiled system, before the server lets go of it.
Shape shapeOf(const std::string& name, const std::string& document) {
    std::string input = modelCommand(document);
    FILE* in = fmemopen(input.data(), input.size(), "r");
    FILE* out = openDiscardingStream();
    if (in == nullptr || out == nullptr) std::abort();
    Shape shape;
    {
        server::Server server({in, out});
        if (server::runCommandLoop(server) != 0 || !server.readyModelChecker()) {
            std::fprintf(stderr, "the model %s does not load\n", name.c_str());
            std::abort();
        }
        const model::System& system = *server.currentChecker()->getSystem();
        for (int index = 0; index < system.processCount(); ++index)
            shape.locations.push_back(system.process(index).locationCount());
        shape.clocks = model::ClockInfo::size();
        const model::VariableInfo& integers = model::VariableInfo::integers();
        for (int index = 0; index < integers.size(); ++index)
            shape.ranges.emplace_back(integers.at(index).lower, integers.at(index).upper);
        const model::VariableInfo& metas = model::VariableInfo::metas();
        for (int index = 0; index < metas.size(); ++index) {
            const model::VariableRecord& record = metas.at(index);
            if (!record.name.starts_with("#")) shape.ranges.emplace_back(record.lower, record.upper);
        }
    }
    std::fclose(in);
    std::fclose(out);
    return shape;
}

const std::vector<FuzzedModel>& fuzzedModels() {
    static const std::vector<FuzzedModel> models = [] {
        std::vector<FuzzedModel> loaded;
        for (const std::string& file : stateModelFiles()) {
            const std::filesystem::path path = std::filesystem::path(ZELKOR_SOURCE_DIR) / file;
            FuzzedModel model;
            model.document = readFile(path);
            std::filesystem::path list = path;
            list.replace_extension(".q");
            if (std::filesystem::exists(list)) {
                std::istringstream properties(propertiesOfVerdictList(readFile(list)));
                for (std::string line; std::getline(properties, line);) model.properties.push_back(line);
            }
            model.properties.insert(model.properties.end(), std::begin(kCommonProperties),
                                    std::end(kCommonProperties));
            model.shape = shapeOf(file, model.document);
            loaded.push_back(std::move(model));
        }
        return loaded;
    }();
    return models;
}

// The input, byte by byte; zeros once it is used up.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool done() const { return at_ >= size_; }
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    int32_t word() {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = value << 8 | next();
        return static_cast<int32_t>(value);
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Numbers the zone library and the wire form treat apart: the ends of the
// word, "no bound", the ends of the zone library's range and of the
// constants a model may use, and their neighbours.
const int32_t kEdgeNumbers[] = {
    INT_MAX,     INT_MAX - 1, INT_MAX - 2,  INT_MIN,     INT_MIN + 1, INT_MIN + 2, INT_MIN + 3, 1073741822,
    1073741823,  1073741824,  -1073741822,  -1073741823, -1073741824, 2147483644,  -2147483644, 1073741822 * 2,
    -2147483643, 536870911,   -536870911,   536870912,   -536870912,  1073741821,  -1073741821, 0,
    1,           -1,          2,            -2,
};
constexpr int kEdgeCount = sizeof kEdgeNumbers / sizeof kEdgeNumbers[0];

// A number below `count` most of the time, one past it or negative now and
// then, or any number.
int32_t indexBelow(Bytes& bytes, int count) {
    const uint8_t pick = bytes.next();
    if (pick < 0xF0) return pick % (count + 1);
    if (pick < 0xF8) return -1 - (pick & 7);
    return bytes.word();
}

// A bound line: small bounds most of the time, a number of kEdgeNumbers, a
// 16-bit one or any number now and then.
int32_t bound(Bytes& bytes) {
    const uint8_t pick = bytes.next();
    if (pick < 0x80) return pick % 41 - 20;
    if (pick < 0xC0) return kEdgeNumbers[pick % kEdgeCount];
    if (pick < 0xE0) {
        const int high = bytes.next();
        return static_cast<int16_t>(high << 8 | bytes.next());
    }
    return bytes.word();
}

// A value of the range, counted from either end, most of the time; one just
// outside it (which may be past the word), a number of kEdgeNumbers or any
// number now and then.
int64_t value(Bytes& bytes, std::pair<int, int> range) {
    const uint8_t pick = bytes.next();
    const int64_t span = int64_t{range.second} - range.first + 1;
    if (pick < 0x70) return range.first + pick % span;
    if (pick < 0xE0) return range.second - (pick - 0x70) % span;
    if (pick < 0xE8) return pick & 1 ? int64_t{range.first} - 1 : int64_t{range.second} + 1;
    if (pick < 0xF0) return kEdgeNumbers[pick % kEdgeCount];
    return bytes.word();
}

void line(std::string& text, int64_t number) { text += std::to_string(number) + "\n"; }

// One state for the model: well-formed lines with arbitrary numbers most of
// the time, now and then a line too many or too few in the locations or the
// values, and in one case of sixteen a run of raw bytes.
void appendState(std::string& text, Bytes& bytes, const Shape& shape) {
    const uint8_t form = bytes.next();
    if ((form & 0x0F) == 0x0F) {
        for (int count = bytes.next() % 48; count > 0; --count) text += static_cast<char>(bytes.next());
        return;
    }
    size_t processes = shape.locations.size();
    if ((form & 0x30) == 0x20 && processes > 0) --processes;
    for (size_t index = 0; index < processes; ++index) line(text, indexBelow(bytes, shape.locations[index]));
    if ((form & 0x30) == 0x30) line(text, indexBelow(bytes, 2));
    text += ".\n";
    for (int count = bytes.next() % 8; count > 0; --count) {
        // One clock past the model's: the hidden clock under trace 3.
        line(text, indexBelow(bytes, shape.clocks));
        line(text, indexBelow(bytes, shape.clocks));
        line(text, bound(bytes));
        text += ".\n";
    }
    text += ".\n";
    size_t values = shape.ranges.size();
    if ((form & 0xC0) == 0x80 && values > 0) --values;
    for (size_t index = 0; index < values; ++index) line(text, value(bytes, shape.ranges[index]));
    if ((form & 0xC0) == 0xC0) line(text, bound(bytes));
    text += ".\n";
}

constexpr int kMostCommands = 6;

}  // namespace

std::vector<std::string> stateModelFiles() {
    // Inputs name a model by its position here: new models go at the end,
    // so that kept inputs keep their model.
    return {
        "examples/broadcast_committed.xml",          "examples/delayed_step.xml",
        "examples/timed_mutex.xml",                  "tests/server/corpus/division_by_zero_edge.xml",
        "tests/server/corpus/handshake.xml",         "tests/server/corpus/reset_loop.xml",
        "tests/server/corpus/slow_and_fast_route.xml", "tests/server/corpus/timed_mutex_broken.xml",
        "tests/server/corpus/two_routes.xml",        "tests/server/corpus/opposite_progress.xml",
        "tests/server/corpus/crossing_progress.xml",       "tests/server/corpus/committed_urgent_loop.xml",
        "tests/server/corpus/free_reset_loop.xml",         "tests/server/corpus/invariant_chain.xml",
        "tests/server/corpus/two_clock_loop.xml",
    };
}

size_t zeroStateLength(size_t model) {
    const Shape& shape = fuzzedModels().at(model).shape;
    // The form byte, the locations, the constraint count, the values.
    return 2 + shape.locations.size() + shape.ranges.size();
}

std::string stateSession(const uint8_t* data, size_t size) {
    const std::vector<FuzzedModel>& models = fuzzedModels();
    Bytes bytes(data, size);
    const FuzzedModel& model = models[bytes.next() % models.size()];
    const uint8_t options = bytes.next();
    std::string text = "setOptions\ntrace " + std::to_string(options & 3) + "\norder " +
                       std::to_string((options >> 2 & 3) % 3) + "\nrepresentation " +
                       std::to_string(options >> 4 & 3) + "\nzoneFormat " + std::to_string(options >> 6 & 1) +
                       "\nreuse " + std::to_string(options >> 7) + "\n.\n" + modelCommand(model.document);
    for (int command = 0; command < kMostCommands && !bytes.done(); ++command) {
        const uint8_t pick = bytes.next();
        switch (pick % 4) {
            case 0:
                text += "getInitialState\n";
                break;
            case 1:
                text += "getTransitions\n";
                appendState(text, bytes, model.shape);
                break;
            case 2:
                text += "startState\n";
                appendState(text, bytes, model.shape);
                [[fallthrough]];
            default:
                text += "modelCheck\n" + model.properties[(pick >> 2) % model.properties.size()] + "\n.\n";
                break;
        }
    }
    return text;
}

int fuzzState(const uint8_t* data, size_t size) {
    const std::string session = stateSession(data, size);
    return fuzzProtocol(reinterpret_cast<const uint8_t*>(session.data()), session.size());
}

}  // namespace fuzz
