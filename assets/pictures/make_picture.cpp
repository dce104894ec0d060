// Builds one picture file of the game from its text source:
//   make_picture SOURCE OUTPUT CAPACITY [WIDTHxHEIGHT]
// Fails, writing nothing, when the source is faulty, the picture is larger than the buffer it
// is loaded into, or it is not the size given.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "assets/pictures/image_file.h"
#include "assets/pictures/picture_source.h"

namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "make_picture: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) return Fail("usage: make_picture SOURCE OUTPUT CAPACITY [WxH]");
  const std::filesystem::path source = argv[1], output = argv[2];
  const std::size_t capacity = std::strtoul(argv[3], nullptr, 10);
  int width = 0, height = 0;
  if (argc == 5 && std::sscanf(argv[4], "%dx%d", &width, &height) != 2) {
    return Fail(std::string("bad size ") + argv[4]);
  }

  std::ifstream in(source, std::ios::binary);
  if (!in) return Fail("cannot read " + source.string());
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  auto parsed = pictures::ParsePictureSource(text);
  if (auto* error = std::get_if<std::string>(&parsed)) {
    return Fail(source.string() + ": " + *error);
  }
  const auto& picture = std::get<pictures::Picture>(parsed);
  const std::string name = output.filename().string();
  if (const std::string error = pictures::CheckPicture(picture, name, capacity, width, height);
      !error.empty()) {
    return Fail(source.string() + ": " + error);
  }

  const auto bytes = pictures::EncodeImage(picture);
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::filesystem::remove(output);
    return Fail("cannot write " + output.string());
  }
  return 0;
}
