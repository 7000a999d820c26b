#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/cli/locations.h"
#include "testing/temp_directory.h"

namespace vantoki {
namespace {

// The folder handed to load: --dir; else the user's settings folder, then
// the system's, the first that holds vantoki.dat; else the plug-in's.
TEST(ChooseSettingsFolder, DirThenUserThenSystemThenThePlugins) {
  testing::TempDirectory root;
  const std::string base = std::filesystem::absolute(root.path()).string();
  const std::string user = base + "/config/vantoki";
  const std::string system = base + "/etc/vantoki";
  std::filesystem::create_directories(user);
  std::filesystem::create_directories(system);
  const std::string plugin = base + "/lib/vantoki/vantoki.so";
  ASSERT_EQ(0, setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1));
  struct Case {
    bool userHolds, systemHolds;
    const char* dir;  // --dir, or null
    std::string path;
    SettingsSource source;
    std::string said;  // what --settings says of the choice
  };
  const std::vector<Case> cases = {
      {true, true, "d", "d", SettingsSource::kOption, "given with --dir"},
      {true, true, nullptr, user, SettingsSource::kUser,
       "the user's settings folder, which holds vantoki.dat"},
      {false, true, nullptr, system, SettingsSource::kSystem,
       "the system's settings folder, which holds vantoki.dat"},
      {false, false, nullptr, base + "/lib/vantoki", SettingsSource::kPlugin,
       "the plug-in's folder (" + user + " and " + system +
           " hold no vantoki.dat)"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(user + "/vantoki.dat");
    std::filesystem::remove(system + "/vantoki.dat");
    if (c.userHolds) testing::writeFile(user + "/vantoki.dat", "headlines=3");
    if (c.systemHolds) {
      testing::writeFile(system + "/vantoki.dat", "headlines=2");
    }
    const SettingsFolder folder =
        chooseSettingsFolder(c.dir == nullptr ? "" : c.dir, system, plugin);
    EXPECT_EQ(c.path, folder.path) << c.said;
    EXPECT_EQ(c.source, folder.source) << c.said;
    EXPECT_EQ(c.said, describeSettingsFolder(folder));
  }
  // Without a system folder (Windows), the user's alone is passed over.
  const SettingsFolder folder = chooseSettingsFolder("", "", plugin);
  EXPECT_EQ("the plug-in's folder (" + user + " holds no vantoki.dat)",
            describeSettingsFolder(folder));
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vantoki
