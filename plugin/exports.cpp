#include "plugin/exports.h"

#include <cstdlib>

#include "plugin/answer_texts.h"
#include "plugin/globals.h"
#include "plugin/headline_request.h"
#include "plugin/host_block.h"
#include "plugin/settings_step.h"

using namespace vantoki;

extern "C" {

int32_t VANTOKI_CDECL load(HGLOBAL block, int32_t count) {
  // A second load replaces the first directory.
  std::free(pluginDirectory);
  // Null when the heap is exhausted: no directory is stored then.
  pluginDirectory = takeHostText(block, count);
  readSettings();
  return 1;
}

HGLOBAL VANTOKI_CDECL getversion(int32_t* count) {
  return answerBytes(versionText, sizeof(versionText) - 1, count);
}

HGLOBAL VANTOKI_CDECL execute(HGLOBAL block, int32_t* count) {
  return answerHeadlines(block, count);
}

int32_t VANTOKI_CDECL unload(void) {
  std::free(pluginDirectory);
  pluginDirectory = nullptr;
  return 1;
}

}  // extern "C"
