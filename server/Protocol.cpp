#include "server/Protocol.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <new>

#include "server/ProtocolError.h"

namespace server {

bool readLine(FILE* in, size_t maxLength, std::string& line) {
    line.clear();
    int c = std::getc(in);
    if (c == EOF) return false;
    while (c != EOF && c != '\n') {
        if (line.size() < maxLength) line.push_back(static_cast<char>(c));
        c = std::getc(in);
    }
    return true;
}

std::string readValueLine(FILE* in) {
    std::string line;
    readLine(in, kValueLineLength, line);
    return line;
}

int readBlockChar(FILE* in) {
    int c = std::getc(in);
    while (c == '\r') {
        c = std::getc(in);
        if (c == EOF) return '\r';
    }
    return c;
}

bool readTextBlock(FILE* in, std::ostream& sink) {
    // A window of the last three characters: the block ends at newline, ".", newline.
    int oldest = readBlockChar(in);
    int middle = readBlockChar(in);
    for (;;) {
        int newest = readBlockChar(in);
        if (std::feof(in) || std::ferror(in)) return false;
        if (oldest == '\n' && middle == '.' && newest == '\n') {
            sink.put('\n');
            // A sink that could not grow has gone bad and dropped the rest:
            // the block is read to its end all the same, so that none of it
            // is taken for commands, and is not handed on cut short.
            if (sink.bad()) throw std::bad_alloc();
            return true;
        }
        sink.put(static_cast<char>(oldest));
        oldest = middle;
        middle = newest;
    }
}

void printDotStuffed(std::ostream& out, const std::string& text) {
    for (char c : text) {
        if (c == '.') out.put('.');
        out.put(c);
    }
    out << ".\n";
}

void printNameList(std::ostream& out, const std::vector<std::string>& names) {
    for (const std::string& name : names) out << name << ' ';
    out << ".\n";
}

int readIntLine(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long value = std::strtol(begin, &end, 10);
    if (end == begin || errno == ERANGE || value < INT_MIN || value > INT_MAX) {
        throw ProtocolError("Bad integer value");
    }
    return static_cast<int>(value);
}

bool readFlag(char c) {
    switch (c) {
        case 'T':
        case '1':
            return true;
        case 'F':
        case '0':
            return false;
        default:
            throw ProtocolError("Protocol violation: T, F, 0 or 1 expected");
    }
}

}  // namespace server
