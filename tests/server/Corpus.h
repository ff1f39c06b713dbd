#pragma once

// The verdict corpus: models with property lists whose verdicts were proved
// by hand, and the rules that say which letter each search option may give.

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/server/WholeFile.h"

namespace server_test {

struct CorpusRow {
    // "T", "F" or "M".
    std::string verdict;
    std::string property;
    std::string proof;
    // Steps of the shortest trace, or -1 when the list does not say.
    int shortest = -1;
    // Line in the list, for failure messages.
    int line = 0;
};

struct CorpusModel {
    std::string name;
    std::string document;
    std::vector<CorpusRow> rows;
};

// Whether the verdict was decided by finding a state or a run (which then
// makes a trace): E<> and E[] that hold, A[], A<> and leads-to that fail.
inline bool decidedByFind(const CorpusRow& row) {
    if (row.verdict == "M") return false;
    const bool holds = row.verdict == "T";
    const bool existential = row.property.rfind("E<>", 0) == 0 || row.property.rfind("E[]", 0) == 0;
    return existential ? holds : !holds;
}

// The letters a check of `row` may answer under `representation`. The
// over-approximation (3) cannot trust what it finds, the under-approximation
// (2) cannot trust what it misses and may miss what it would find.
inline std::string allowedVerdicts(const CorpusRow& row, int representation) {
    if (row.verdict == "M") return "M";
    const bool found = decidedByFind(row);
    if (representation == 3) return found ? "M" : row.verdict;
    if (representation == 2) return found ? row.verdict + "M" : "M";
    return row.verdict;
}

// One row, "VERDICT [shortest=N] PROPERTY :: PROOF". Throws
// std::runtime_error naming the line when it has another shape.
inline CorpusRow parseCorpusRow(const std::string& text, int line) {
    const auto bad = [&](const std::string& why) {
        return std::runtime_error("line " + std::to_string(line) + ": " + why + ": " + text);
    };
    CorpusRow row;
    row.line = line;
    std::istringstream in(text);
    in >> row.verdict;
    if (row.verdict != "T" && row.verdict != "F" && row.verdict != "M") throw bad("the verdict is not T, F or M");
    in >> std::ws;
    if (in.peek() == 's') {
        std::string option;
        in >> option;
        if (option.rfind("shortest=", 0) != 0) throw bad("unknown option " + option);
        row.shortest = std::stoi(option.substr(9));
    }
    std::string rest;
    std::getline(in >> std::ws, rest);
    const size_t separator = rest.find(" :: ");
    if (separator == std::string::npos) throw bad("no \" :: \" before the proof");
    row.property = rest.substr(0, separator);
    while (!row.property.empty() && row.property.back() == ' ') row.property.pop_back();
    row.proof = rest.substr(separator + 4);
    if (row.property.empty() || row.proof.empty()) throw bad("property or proof missing");
    return row;
}

// The model NAME.xml of `folder` with the rows of NAME.q.
inline CorpusModel readCorpusModel(const std::filesystem::path& folder, const std::string& name) {
    CorpusModel model;
    model.name = name;
    model.document = readWholeFile(folder / (name + ".xml"));
    std::istringstream list(readWholeFile(folder / (name + ".q")));
    std::string text;
    for (int line = 1; std::getline(list, text); ++line) {
        if (text.empty() || text[0] == '#') continue;
        model.rows.push_back(parseCorpusRow(text, line));
    }
    return model;
}

// The names of the models of `folder` that have a property list, sorted.
inline std::vector<std::string> corpusNames(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::filesystem::path& path = entry.path();
        if (path.extension() == ".q" && std::filesystem::exists(folder / (path.stem().string() + ".xml")))
            names.push_back(path.stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace server_test
