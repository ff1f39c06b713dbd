#include "lang/TimedAutomataSystem.h"

namespace VORN {

void TimedAutomataSystem::advanceScanPosition(size_t characters) { advancePosition(scanPosition_, characters); }

void TimedAutomataSystem::recordPosition(uint32_t position, uint32_t offset, uint32_t line, const std::string& path) {
    positions_.add(position, offset, line, path);
}

position_entry_t TimedAutomataSystem::findPosition(uint32_t position) const { return positions_.find(position); }

diagnostic_t TimedAutomataSystem::makeDiagnostic(int32_t start, int32_t end, const std::string& message) const {
    // A span's end is one past its last character, which is exactly where
    // the next text (with an entry of its own) begins: look up the last
    // character instead, so the span ends in its own text and line.
    int64_t last = end > start ? int64_t{end} - 1 : int64_t{end};
    const position_entry_t& endEntry = positions_.find(static_cast<uint32_t>(last));
    const position_entry_t& startEntry = positions_.find(static_cast<uint32_t>(start));
    return diagnostic_t{startEntry, endEntry, start, end, message};
}

void TimedAutomataSystem::recordError(int32_t start, int32_t end, const std::string& message) {
    errors_.push_back(makeDiagnostic(start, end, message));
}

void TimedAutomataSystem::recordWarning(int32_t start, int32_t end, const std::string& message) {
    warnings_.push_back(makeDiagnostic(start, end, message));
}

}  // namespace VORN
