/*
 * Turns one text source into one data file, building all the bytes in memory before the output is
 * opened, so a faulty source leaves an existing output file untouched.
 */
#include "assets/data_file_main.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: " << assets::kToolName << " SOURCE OUTPUT\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << argv[1] << ": cannot open\n";
    return 1;
  }
  const auto bytes = assets::BuildDataFile(in, argv[1]);
  if (!bytes) return 1;
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes->data()),
            static_cast<std::streamsize>(bytes->size()));
  // Closing flushes the buffer, so a write that fails only at this point still shows in the stream
  // state tested next.
  out.close();
  if (!out) {
    std::cerr << argv[2] << ": cannot write\n";
    std::error_code ignored;
    std::filesystem::remove(argv[2], ignored);  // no half-written file for the build to take
    return 1;
  }
  return 0;
}
