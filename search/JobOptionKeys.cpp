#include "search/JobOptionKeys.h"

namespace search::keys {

const char EXTRAPOLATE_LU[] = "old-quelbine:EXTRAPOLATE_LU";
const char EDGESELECTOR[] = "old-quelbine:EDGESELECTOR";
const char STATISTICS[] = "old-quelbine:STATISTICS";
const char PRIORITYFUNCTION[] = "old-quelbine:PRIORITYFUNCTION";
const char RANDOMISE[] = "old-quelbine:RANDOMISE";
const char PASSEDSIZE[] = "old-quelbine:PASSEDSIZE";
const char REDUCE[] = "old-quelbine:REDUCE";
const char PRUNE_SATISFYING_STATES[] = "old-quelbine:PRUNE_SATISFYING_STATES";
const char SORT[] = "old-quelbine:SORT";
const char REMAINING[] = "old-quelbine:REMAINING";
const char PRUNING[] = "old-quelbine:PRUNING";
const char SUPCOST[] = "old-quelbine:SUPCOST";
const char INFCOST[] = "old-quelbine:INFCOST";
const char JOB[] = "old-quelbine:JOB";
const char MINCOST[] = "old-quelbine:MINCOST";
const char EXPRESSION[] = "old-quelbine:EXPRESSION";
const char REUSE[] = "old-quelbine:REUSE";
const char SILENT[] = "old-quelbine:SILENT";
const char STOP[] = "old-quelbine:STOP";
const char TRACESTORE[] = "old-quelbine:TRACESTORE";
const char EXPRESSION_INFO[] = "old-quelbine:EXPRESSION_INFO";
const char PWLIST[] = "old-quelbine:PWLIST";
const char PWLISTFACTORY[] = "old-quelbine:PWLISTFACTORY";
const char PASSEDLIST[] = "old-quelbine:PASSEDLIST";
const char PASSEDLISTFACTORY[] = "old-quelbine:PASSEDLISTFACTORY";
const char SYSTEM[] = "old-quelbine:SYSTEM";

}  // namespace search::keys
