/*
 * Cuts month and year from the date on which this file was compiled.
 */
#include "base/Version.h"

namespace base {

const char* const kReleaseText = "0.1.0";

namespace {
// __DATE__ reads "Mmm dd yyyy".
constexpr char kBuildDate[] = __DATE__;
constexpr char kMonth[4] = {kBuildDate[0], kBuildDate[1], kBuildDate[2], '\0'};
// One-digit days are padded with a space, so the year stays at index 7.
constexpr char kYear[5] = {kBuildDate[7], kBuildDate[8], kBuildDate[9], kBuildDate[10], '\0'};
}  // namespace

const char* buildMonth() { return kMonth; }
const char* buildYear() { return kYear; }

}  // namespace base
