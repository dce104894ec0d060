// The bad-input matrix: every file the program reads, damaged each way that matters, and the
// command line. A case prepares its folder and gives the program's arguments.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace bad_input {

struct Case {
  std::string subject;  // the file damaged, "replay file" or "command line"
  std::string damage;   // how, as the table says it
  // Prepares the case in `work`, which holds a copy of the data folder as work/data, and returns
  // the program's arguments.
  std::function<std::vector<std::string>(const std::filesystem::path& work)> prepare;
  // The run plays a level to its end (the data files' cases): a trace of it is written to
  // work/trace.jsonl.
  bool playsLevel = false;
};

std::vector<Case> AllCases();

// The arguments of a case that plays, in `work`/data, the level the scripted player clears in the
// game as built (its inputs only).
std::vector<std::string> LevelArgs(const std::filesystem::path& work);

}  // namespace bad_input
