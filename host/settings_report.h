// What vantoki-host --settings prints: the settings file that load reads,
// and the headline count it takes from it.
#ifndef VANTOKI_HOST_SETTINGS_REPORT_H_
#define VANTOKI_HOST_SETTINGS_REPORT_H_

#include <string>

namespace vantoki {

// The report for the plug-in directory `directory`, a line each:
//   settings file: PATH
//   present: yes | no
//   headlines: N (where it comes from)
//   warning: line L: "KEY": ...   for each line whose key is "headlines"
//                                 but for its spaces or letter case
// The path and the count come from the plug-in's own settings code, so the
// report cannot disagree with what load does.
std::string settingsReport(const std::string& directory);

}  // namespace vantoki

#endif  // VANTOKI_HOST_SETTINGS_REPORT_H_
