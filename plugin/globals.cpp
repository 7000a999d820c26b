/*
 * Defines the two globals that globals.h declares, with their starting values.
 */
#include "plugin/globals.h"

namespace vantoki {

char* pluginDirectory = nullptr;
int32_t headlineCount = kDefaultHeadlineCount;

}  // namespace vantoki
