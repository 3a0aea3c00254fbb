// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The window without a display: one line that says how to get one and status 1, before the
// toolkit starts; a display, or a platform chosen explicitly, lets it start.
#include <gtest/gtest.h>

#include <QProcess>
#include <map>
#include <string>
#include <vector>

#include "DisplayCheck.h"

namespace {

// Calls app::HasDisplayOrPlatform with made-up environments and argument lists, then starts the
// real program as a child process to see the refusal from outside. The first test never reads the
// machine's own variables, because its lookup goes to the case's map. The second hands the child a
// copy of the machine's environment with the deciding variables taken out.
TEST(DisplayCheck, ADisplayOrAnExplicitPlatformLetsTheWindowStart) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::vector<std::string> arguments;
    bool starts;
  };
  const Case cases[] = {
      {{}, {}, false},
      {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}}, {}, false},
      {{{"DISPLAY", ":0"}}, {}, true},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, {}, true},
      {{{"QT_QPA_PLATFORM", "offscreen"}}, {}, true},
      {{}, {"-platform", "offscreen"}, true},
      {{}, {"--platform=offscreen"}, true},
      {{}, {"-style", "fusion"}, false},
  };
  for (const Case& c : cases) {
    // Answers as getenv would: null for a name that is not set, a pointer to empty text for one
    // set to nothing. The first two cases need both to count as no display.
    const auto environment = [&](const char* name) -> const char* {
      const auto it = c.environment.find(name);
      return it == c.environment.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(app::HasDisplayOrPlatform(environment, c.arguments), c.starts)
        << c.environment.size() << " variables, " << c.arguments.size() << " arguments";
  }
}

TEST(DisplayCheck, WithoutADisplayTheProgramSaysSoInOneLineAndEndsWithStatusOne) {
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  // One inherited value would be enough to let the window start, as the table above shows, and the
  // child would never reach the refusal.
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(name);
  program.setProcessEnvironment(environment);
  program.start(RAVELSTONE_PROGRAM, {});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_EQ(program.readAllStandardError().toStdString(), std::string(app::kNoDisplayText) + "\n");
  EXPECT_TRUE(program.readAllStandardOutput().isEmpty());
}

}  // namespace
