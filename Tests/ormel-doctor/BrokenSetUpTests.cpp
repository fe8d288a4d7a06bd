#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OrmelSDK/JSON/JSONValue.h"
#include "Support/BrokenSetUps.h"
#include "Support/ChildProgram.h"
#include "Support/Eventually.h"

namespace ormel {
namespace {

using ::testing::AllOf;
using testing::BrokenSetUp;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using testing::TemporaryDirectory;

struct DoctorEnd {
  int status = -1;
  std::string output;
  std::string errors;
};

DoctorEnd doctor(const TemporaryDirectory& home, std::vector<std::string> arguments) {
  home.addDirectory("bin");
  testing::ChildOptions options;
  options.arguments = std::move(arguments);
  options.environment = {"HOME=" + home.path().string(), "PATH=" + (home / "bin"),
                         std::string("ORMEL_API_KEY=") + testing::setUpSecret, "ORMEL_SIMULATOR_PACE_MS=0",
                         "ADDRESS=https://user:pass-in-address@host/path"};
  testing::ChildProgram child(ORMEL_DOCTOR_EXECUTABLE, options);
  DoctorEnd end;
  end.output = child.readRestOfOutput();
  end.errors = child.readErrors();
  end.status = child.wait().status.value_or(-1);
  return end;
}

std::vector<std::string> naming(const std::string& server, std::vector<std::string> more) {
  std::vector<std::string> arguments = std::move(more);
  if (!server.empty()) arguments.insert(arguments.end(), {"--server", server});
  return arguments;
}

std::string text(const JSONValue& document, const char* key) {
  const JSONValue* const value = document.find(key);
  return std::string(value ? value->stringValue().value_or("(no text)") : "(nothing)");
}

// A process of another one's may stay as a zombie until the system reaps it.
bool hasEnded(const std::string& pid) {
  std::ifstream file("/proc/" + pid + "/stat");
  std::string all;
  std::getline(file, all);
  const auto name = all.rfind(") ");
  return name == all.npos || all[name + 2] == 'Z';
}

/// Has each server write down its process id, as far as it is a script that can.
void noteProcesses(const std::string& server, const TemporaryDirectory& home) {
  if (!std::filesystem::is_regular_file(server)) return;
  std::ifstream file(server);
  std::string first;
  if (!std::getline(file, first) || first != "#!/bin/sh") return;
  const std::string rest{std::istreambuf_iterator<char>(file), {}};
  file.close();
  std::ofstream(server) << "#!/bin/sh\ncd " << home.path().string() << "; echo $$ >>pids\n" << rest;
}

void expectNoProcesses(const TemporaryDirectory& home) {
  std::ifstream file(home / "pids");
  for (std::string pid; std::getline(file, pid);) {
    EXPECT_TRUE(testing::eventually([&] { return hasEnded(pid); })) << pid;
  }
}

TEST(Doctor, TellsTheRealCauseOfEachBrokenSetUp) {
  for (const BrokenSetUp& row : testing::brokenSetUps()) {
    for (const bool json : {false, true}) {
      SCOPED_TRACE(row.name);
      const TemporaryDirectory home;
      const std::string server = row.make(home);
      noteProcesses(server, home);
      std::vector<std::string> options = {"--timeout", row.hangs ? "0.3" : "30"};
      if (json) options.emplace_back("--json");
      const DoctorEnd end = doctor(home, naming(server, options));
      EXPECT_EQ(end.status, 1);
      EXPECT_EQ(end.errors, "");
      std::string advice = end.output;
      if (json) {
        const JSONValue document = JSONValue::decode(end.output);
        EXPECT_EQ(document.find("usable")->boolValue(), false);
        EXPECT_NE(text(document, "problem"), "");
        advice = text(document, "advice");
        EXPECT_THAT(advice, Not(AllOf(HasSubstr("curl"), HasSubstr("sh"))));
      }
      for (const std::string& piece : row.advice) EXPECT_THAT(advice, HasSubstr(piece));
      EXPECT_THAT(end.output, Not(HasSubstr(testing::setUpSecret)));
      EXPECT_THAT(end.output, Not(HasSubstr("pass-in-address")));
      expectNoProcesses(home);
    }
  }
}

TEST(Doctor, FindsTheSimulatorUsable) {
  const TemporaryDirectory home;
  const DoctorEnd people = doctor(home, {"--server", ORMEL_SIMULATOR_EXECUTABLE});
  EXPECT_EQ(people.status, 0);
  EXPECT_THAT(people.output, AllOf(HasSubstr("Usable:      yes"), HasSubstr("Version:     0.1.0"),
                                   HasSubstr("ORMEL_API_KEY=***"), HasSubstr("https://***@host/path")));
  EXPECT_THAT(people.output, Not(HasSubstr(testing::setUpSecret)));

  const DoctorEnd programs = doctor(home, {"--server", ORMEL_SIMULATOR_EXECUTABLE, "--json"});
  EXPECT_EQ(programs.status, 0);
  const JSONValue document = JSONValue::decode(programs.output);
  EXPECT_EQ(document.find("usable")->boolValue(), true);
  EXPECT_EQ(text(document, "version"), "0.1.0");
  EXPECT_EQ(text(document, "problem"), "");
  EXPECT_EQ(text(*document.find("environment"), "ORMEL_API_KEY"), "***");
  EXPECT_EQ(text(*document.find("environment"), "HOME"), home.path().string());
  const JSONValue first = document.find("candidates")->arrayValue()->front();
  EXPECT_EQ(text(first, "path"), ORMEL_SIMULATOR_EXECUTABLE);
  EXPECT_EQ(text(first, "verdict"), "usable");
  EXPECT_EQ(first.find("selected")->boolValue(), true);
}

TEST(Doctor, HasAStatusOfItsOwnForAWrongCommandLine) {
  const TemporaryDirectory home;
  const std::vector<std::vector<std::string>> wrong = {
      {"--nonsense"}, {"--server"}, {"--timeout", "soon"}, {"--timeout", "0"}, {"stray"}};
  for (const auto& arguments : wrong) {
    const DoctorEnd end = doctor(home, arguments);
    EXPECT_EQ(end.status, 2) << arguments.front();
    EXPECT_EQ(end.output, "") << arguments.front();
    EXPECT_NE(end.errors, "") << arguments.front();
  }
  EXPECT_EQ(doctor(home, {"--help"}).status, 0);
}

}  // namespace
}  // namespace ormel
