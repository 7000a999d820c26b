#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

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

// A vantoki.dat that is no plain file counts as there, without being
// opened (a FIFO would wait for a writer), and is then refused: load would
// read it without end. A plain file is chosen and taken; nothing, a
// folder by that name or a link that leads nowhere is passed over.
TEST(SettingsFileRefusal, WhatIsNoPlainFileIsChosenAndRefused) {
  testing::TempDirectory root;
  const std::string base = std::filesystem::absolute(root.path()).string();
  const std::string user = base + "/config/vantoki";
  const std::string file = user + "/vantoki.dat";
  std::filesystem::create_directories(user);
  ASSERT_EQ(0, setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1));
  struct Case {
    const char* what;
    void (*make)(const std::string& path);
    bool chosen, refused;
  };
  const Case cases[] = {
      {"a plain file",
       [](const std::string& p) { testing::writeFile(p, "headlines=3"); }, true,
       false},
      {"nothing", [](const std::string&) {}, false, false},
      {"a folder",
       [](const std::string& p) { std::filesystem::create_directory(p); },
       false, false},
      {"a link that leads nowhere",
       [](const std::string& p) { ASSERT_EQ(0, symlink("gone", p.c_str())); },
       false, false},
      {"a FIFO",
       [](const std::string& p) { ASSERT_EQ(0, mkfifo(p.c_str(), 0600)); },
       true, true},
      {"a link to /dev/zero",
       [](const std::string& p) {
         ASSERT_EQ(0, symlink("/dev/zero", p.c_str()));
       },
       true, true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(file);
    c.make(file);
    const SettingsFolder folder =
        chooseSettingsFolder("", base + "/etc/vantoki", base + "/vantoki.so");
    EXPECT_EQ(c.chosen ? user : base, folder.path) << c.what;
    const std::string why = settingsFileRefusal(user);
    EXPECT_EQ(c.refused, !why.empty()) << c.what;
    if (c.refused) {
      EXPECT_EQ("the settings file " + file + " is not a plain file",
                why.substr(0, why.find(" (")))
          << c.what;
    }
  }
  unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vantoki
