// The system services that this header once held together, each now in a
// header of its own; kept for the includes that still name it.
#ifndef VANTOKI_HOST_SYSTEM_HOST_PLATFORM_H_
#define VANTOKI_HOST_SYSTEM_HOST_PLATFORM_H_

#include "host/system/command_line.h"
#include "host/system/library_loading.h"
#include "host/system/paths.h"
#include "host/system/standard_streams.h"
#include "host/system/text_conversion.h"

#endif  // VANTOKI_HOST_SYSTEM_HOST_PLATFORM_H_
