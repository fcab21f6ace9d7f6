#pragma once

// The database module's plain rows (sessions, attempts, skill states and evidence), for code that
// also sees the preference and usage rows of the data access objects.
//
// Both modules declare an AppPreferenceRow and a UsageEventRow of their own, so their headers
// cannot meet in one translation unit. Until one pair goes, the database module's pair is taken
// in here under other names; everything else comes from that header unchanged, one definition.
#define AppPreferenceRow DbModuleAppPreferenceRow
#define UsageEventRow DbModuleUsageEventRow
#define toAppPreferenceRow dbModuleToAppPreferenceRow
#define toUsageEventRow dbModuleToUsageEventRow
#include "engine/db/db_row_types.hpp"
#undef AppPreferenceRow
#undef UsageEventRow
#undef toAppPreferenceRow
#undef toUsageEventRow
