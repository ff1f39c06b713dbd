// setOptions, getOptionsInfo and version.
#include <cstring>
#include <string>

#include "base/Version.h"
#include "server/Commands.h"
#include "server/ProtocolError.h"
#include "server/ReplyBuffer.h"
#include "server/Server.h"

using verifier::Options;

namespace server {

namespace {

// Ties a row of kOptionTable to its case in applyOption. The empty rows carry 0 too, the number of
// kOrder, so a number counts only after lookupOption has matched the name.
enum OptionNumber { kOrder, kReduction, kRepresentation, kReuse, kTrace, kNormalise, kZoneFormat, kStoreFlag };

struct OptionEntry {
    const char* name;
    int number;
};

constexpr unsigned kOptionSlots = 25;

// The index of a row is the hash of its name, so rows cannot be reordered, and a new option needs
// a free slot under hashOption.
const OptionEntry kOptionTable[kOptionSlots] = {
    {"", 0},      {"", 0},          {"", 0},
    {"", 0},      {"", 0},          {"reuse", kReuse},
    {"", 0},      {"", 0},          {"", 0},
    {"reduction", kReduction},      {"zoneFormat", kZoneFormat},
    {"", 0},      {"", 0},          {"", 0},
    {"representation", kRepresentation},
    {"trace", kTrace},
    {"", 0},      {"", 0},          {"", 0},
    {"storeFlag", kStoreFlag},      {"order", kOrder},
    {"", 0},      {"", 0},          {"", 0},
    {"normalise", kNormalise},
};

// The weight of a name's first letter. The default of 25 alone pushes the slot past the table, so
// names with other first letters are refused without a comparison.
unsigned associatedValue(unsigned char c) {
    switch (c) {
        case 'n':
        case 'o':
            return 15;
        case 's':
        case 't':
            return 10;
        case 'r':
        case 'z':
            return 0;
        default:
            return 25;
    }
}

// Length plus first-letter weight keeps the names apart: "reuse" gives 5 + 0 = 5, "trace" 5 + 10 =
// 15, "order" 5 + 15 = 20.
unsigned hashOption(const char* key, size_t length) {
    return static_cast<unsigned>(length) + associatedValue(static_cast<unsigned char>(key[0]));
}

const OptionEntry* lookupOption(const char* key, size_t length) {
    // The shortest names have 5 characters, the longest 14. This also keeps an empty key, from a
    // line that begins with a blank, away from key[0].
    if (length < 5 || length > 14) return nullptr;
    unsigned slot = hashOption(key, length);
    if (slot >= kOptionSlots) return nullptr;
    const OptionEntry& entry = kOptionTable[slot];
    // Other words can hash to a used slot, as "tools" does to that of "trace", so the text
    // decides. Empty rows fail on the length.
    if (std::strlen(entry.name) != length || std::memcmp(entry.name, key, length) != 0) return nullptr;
    return &entry;
}

// Stores `value` into `field`; a changed value makes the current checker stale.
template <class T>
void store(Server& server, T& field, T value) {
    // An unchanged value keeps the checker, so resending the same settings costs no rebuild.
    if (field == value) return;
    server.dropModelChecker();
    field = value;
}

void applyOption(Server& server, int number, const std::string& value) {
    Options& options = server.options;
    switch (number) {
        case kOrder: {
            int v = readIntLine(value);
            // Numbers other than 1 and 2 become 0 here, where the other numeric options throw.
            store(server, options.order, (v == 1 || v == 2) ? v : 0);
            break;
        }
        case kReduction: {
            int v = readIntLine(value);
            if (v == options.reduction) return;
            if (v < 0 || v > 2) throw ProtocolError("Invalid reduction");
            store(server, options.reduction, v);
            break;
        }
        case kRepresentation: {
            // Only the four representations exist; a wider value would fail
            // the next model check, so it is refused here.
            int v = readIntLine(value);
            if (v < 0 || v > 3) throw ProtocolError("Invalid representation");
            store(server, options.representation, v);
            break;
        }
        case kTrace: {
            int v = readIntLine(value);
            if (v < 0 || v > 3) throw ProtocolError("Invalid setting for trace option");
            store(server, options.trace, v);
            break;
        }
        case kZoneFormat: {
            int v = readIntLine(value);
            if (v == server.zoneFormat) return;
            if (v < 0 || v > 1) throw ProtocolError("Invalid zone format");
            store(server, server.zoneFormat, v);
            break;
        }
        case kReuse:
            // The cast gives the value the field's type, since store deduces one T from both. Only
            // the first character counts, and setOptions never passes an empty value.
            store(server, options.reuse, static_cast<uint8_t>(readFlag(value[0])));
            break;
        case kNormalise:
            store(server, server.normaliseFlag, readFlag(value[0]));
            break;
        case kStoreFlag:
            store(server, server.storeFlag, readFlag(value[0]));
            break;
    }
}

// The literals join into one line without newlines. zoneFormat, normalise and storeFlag can be set
// but are not announced here.
constexpr const char* kOptionsInfo =
    "<?xml version='1.0' encoding='UTF-8'?>"
    "<server>"
    "<option name='order' type='choice' default='0' display='Search Order'>"
    "<choice name='0' display='Breadth First'/>"
    "<choice name='1' display='Depth First'/>"
    "<choice name='2' display='Random Depth First'/>"
    "</option>"
    "<option name='reduction' type='choice' default='1' display='State Space Reduction'>"
    "<choice name='0' display='None'/>"
    "<choice name='1' display='Conservative'/>"
    "<choice name='2' display='Aggressive'/>"
    "</option>"
    "<option name='representation' type='choice' default='0' display='State Space Representation'>"
    "<choice name='0' display='DBM'/>"
    "<choice name='1' display='Compact Data Structure'/>"
    "<choice name='2' display='Under Approximation'/>"
    "<choice name='3' display='Over Approximation'/>"
    "</option>"
    "<option name='trace' type='choice' default='0' display='Diagnostic Trace'>"
    "<choice name='0' display='None'/>"
    "<choice name='1' display='Some'/>"
    "<choice name='2' display='Shortest'/>"
    "<choice name='3' display='Fastest'/>"
    "</option>"
    "<option name='reuse' type='boolean' default='1' display='Reuse'/>"
    "</server>";

}  // namespace

// Each line is applied as it is read, so settings made before a line that throws stay in force.
void setOptions(Server& server) {
    for (;;) {
        std::string line = readValueLine(server.io.in);
        if (line == ".") break;
        size_t keyEnd = line.find(' ');
        if (keyEnd == std::string::npos) keyEnd = line.size();
        size_t valueStart = line.find_first_not_of(' ', keyEnd);
        // A name without a value is refused, known or not. The empty line that end of input yields
        // lands here too, which ends the loop.
        if (valueStart == std::string::npos) throw ProtocolError("Syntax error");
        const OptionEntry* entry = lookupOption(line.data(), keyEnd);
        if (entry == nullptr) continue;
        applyOption(server, entry->number, line.substr(valueStart));
    }
    std::fputs("ok\n.\n", server.io.out);
}

void getOptionsInfo(Server& server) {
    ReplyBuffer reply;
    reply << "ok\n";
    // The dots are doubled on the way out: version='1.0' is sent as version='1..0'.
    printDotStuffed(reply.text(), kOptionsInfo);
    reply.sendTo(server.io.out);
}

void version(Server& server) {
    ReplyBuffer reply;
    reply << "ok\n";
    printDotStuffed(reply.text(), std::string("ZELKOR version ") + base::kReleaseText + ", " + base::buildMonth() +
                                      " " + base::buildYear() + " -- server.");
    reply.sendTo(server.io.out);
}

}  // namespace server
