// What vantoki-host --settings prints: the settings file that load reads,
// and the headline count it takes from it.
#ifndef VANTOKI_HOST_CLI_SETTINGS_REPORT_H_
#define VANTOKI_HOST_CLI_SETTINGS_REPORT_H_

#include <string>

namespace vantoki {

// The report for the folder handed to load, `directory` (UTF-8, as the
// report shows it; `pluginDirectory` as load takes it: see pluginPathOf in
// host/system), chosen as `chosen` says (host/cli/locations.h), a line
// each:
//   settings file: PATH
//   folder: CHOSEN
//   present: yes | no
//   headlines: N (where it comes from)
//   warning: line L: "KEY": ...   for each line whose key is "headlines"
//                                 but for its spaces or letter case
// The path and the count come from the plug-in's own settings code, so the
// report cannot disagree with what load does.
std::string settingsReport(const std::string& directory,
                           const std::string& pluginDirectory,
                           const std::string& chosen);

}  // namespace vantoki

#endif  // VANTOKI_HOST_CLI_SETTINGS_REPORT_H_
