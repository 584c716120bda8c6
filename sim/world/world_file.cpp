/*
 * Turns the text of a world file into a World, or into one error message. LoadWorld reads the file
 * and passes its text and folder to ParseWorld, which goes through the sections in turn, each with
 * a SectionReader that writes to the same error string. The readers do not throw or stop on a bad
 * key: they note the first failure and return usable filler values, and ParseWorld gives up after
 * the section. Posters refer to walls by name, so these references are resolved only when all
 * sections have been read.
 */
#include "sim/world/world_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <vector>

#include "platform/ini_document.h"
#include "platform/text_file.h"

namespace orvo::sim::world {
namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// Reads the keys of one section, remembering the first failure.
class SectionReader {
 public:
  // Keeps references to the document and the error string, so both must outlive the reader.
  SectionReader(const platform::IniDocument& document, std::string section, std::string& error)
      : m_document(document), m_section(std::move(section)), m_error(error) {}

  // Looks at the shared string, not at a flag of its own. That is why ParseWorld clears it before
  // the first section.
  bool Failed() const { return !m_error.empty(); }

  std::optional<std::string> Text(const char* key, bool required) {
    auto value = m_document.Get(m_section, key);
    if (!value && required) Fail(key, "is missing");
    return value;
  }

  // `count` comma-separated numbers; `fallback` when the key is missing and not required.
  std::vector<double> Numbers(const char* key, std::size_t count,
                              std::optional<std::vector<double>> fallback = std::nullopt) {
    // A key without a fallback is required, so Text notes the failure itself; the zeros returned
    // next are only filler.
    const auto text = Text(key, !fallback);
    if (!text) return fallback.value_or(std::vector<double>(count, 0.0));
    std::vector<double> numbers;
    std::string_view rest(*text);
    // Takes one item per comma. With "1,x" the first pass stores 1 and the second fails on "x";
    // "1,2," fails too, as the item after the last comma is empty. from_chars must use up the
    // whole item, so "5cm" is refused, and the isfinite test refuses "inf" and "nan", which it
    // would parse.
    while (true) {
      const auto comma = rest.find(',');
      const std::string_view item = Trim(rest.substr(0, comma));
      double value = 0;
      const auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), value);
      if (item.empty() || ec != std::errc() || end != item.data() + item.size() ||
          !std::isfinite(value)) {
        Fail(key, "is not a list of " + std::to_string(count) + " numbers");
        return std::vector<double>(count, 0.0);
      }
      numbers.push_back(value);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
    // The result has `count` elements on the failure paths as well, so callers index it without a
    // check. A fallback must have that length too.
    if (numbers.size() != count) {
      Fail(key, "is not a list of " + std::to_string(count) + " numbers");
      return std::vector<double>(count, 0.0);
    }
    return numbers;
  }

  double Number(const char* key, std::optional<double> fallback = std::nullopt,
                double minimum = -1e9) {
    const auto values =
        Numbers(key, 1, fallback ? std::optional(std::vector<double>{*fallback}) : std::nullopt);
    // After a failed read the filler 0 may be below the minimum as well; the second Fail then
    // changes nothing.
    if (values[0] < minimum) Fail(key, "is below " + std::to_string(minimum));
    return values[0];
  }

  Vec2 Point(const char* key) {
    const auto values = Numbers(key, 2);
    return {values[0], values[1]};
  }

  Rgb Color(const char* key, std::optional<Rgb> fallback = std::nullopt) {
    std::optional<std::vector<double>> values;
    if (fallback) values = std::vector<double>{double(fallback->r), double(fallback->g), double(fallback->b)};
    const auto numbers = Numbers(key, 3, values);
    Rgb color;
    std::uint8_t* channels[3] = {&color.r, &color.g, &color.b};
    for (int c = 0; c < 3; ++c) {
      // A value out of range is noted and still clamped, so that the cast to a byte is defined:
      // 300 fails and becomes 255. Fractions are accepted and rounded, 12.6 to 13.
      if (numbers[c] < 0 || numbers[c] > 255) Fail(key, "has a colour value outside 0..255");
      *channels[c] = static_cast<std::uint8_t>(std::lround(std::clamp(numbers[c], 0.0, 255.0)));
    }
    return color;
  }

  void Fail(const char* key, const std::string& what) {
    // Only the first failure is kept; later ones in the section may merely follow from its filler
    // values.
    if (m_error.empty()) m_error = "[" + m_section + "] " + key + " " + what;
  }

 private:
  const platform::IniDocument& m_document;
  std::string m_section;
  std::string& m_error;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
  // The name must be longer than the prefix, so "wall " with nothing after it does not count as a
  // wall. The prefix is compared by the profile engine's own rule for names.
  return text.size() > prefix.size() && platform::SameProfileName(text.substr(0, prefix.size()), prefix);
}

std::string NameAfter(std::string_view section, std::string_view prefix) {
  return std::string(Trim(section.substr(prefix.size())));
}

std::shared_ptr<const Texture> LoadImage(SectionReader& reader, const std::string& folder,
                                         const std::string& file) {
  std::filesystem::path path(file);
  // Relative names start at the world file's folder; absolute ones are used as they are.
  // Normalising then tidies the path, also in the error text: "rooms/../images/a.png" becomes
  // "images/a.png".
  if (path.is_relative()) path = std::filesystem::path(folder) / path;
  std::string why;
  auto texture = Texture::Load(path.lexically_normal().string(), why);
  if (!texture) reader.Fail("image", "cannot be used: " + why);
  return texture;
}

}  // namespace

// Turns the four half-extent corners by `heading` about the centre. With size 20 x 10 and a
// heading of 90 degrees, the local corner (-10, -5) lands at (5, -10) from the centre. The order
// of `local` makes the result counter-clockwise, and a rotation keeps it so.
std::vector<Vec2> Box::Corners() const {
  const double c = std::cos(heading);
  const double s = std::sin(heading);
  const double hx = size.x / 2;
  const double hy = size.y / 2;
  const double local[4][2] = {{-hx, -hy}, {hx, -hy}, {hx, hy}, {-hx, hy}};
  std::vector<Vec2> corners;
  for (const auto& p : local) {
    corners.push_back({center.x + c * p[0] - s * p[1], center.y + s * p[0] + c * p[1]});
  }
  return corners;
}

std::optional<World> ParseWorld(const std::string& text, const std::string& folder,
                                std::string& error) {
  error.clear();
  const platform::IniDocument document = platform::IniDocument::Parse(text);
  World world;
  std::vector<std::pair<std::string, std::string>> posterWalls;  // section, wall name

  // A section that matches none of the branches is skipped without an error. The present value of
  // each field serves as its fallback, so the defaults live in world_model.h.
  for (const std::string& section : document.SectionNames()) {
    SectionReader reader(document, section, error);
    if (platform::SameProfileName(section, "room")) {
      const auto start = reader.Numbers("start", 3, std::vector<double>{0, 0, 0});
      world.start = {start[0], start[1], start[2] * kDegree};
      world.robotRadius = reader.Number("robot_radius", world.robotRadius, 1);
      world.ceiling = reader.Color("ceiling", world.ceiling);
    } else if (platform::SameProfileName(section, "floor")) {
      world.floor.color = reader.Color("color", world.floor.color);
      world.floor.tile = reader.Number("tile", world.floor.tile, 0.1);
      world.floor.contrast = reader.Number("contrast", world.floor.contrast, 0);
    } else if (StartsWith(section, "wall ")) {
      Wall wall;
      wall.name = NameAfter(section, "wall ");
      wall.from = reader.Point("from");
      wall.to = reader.Point("to");
      wall.height = reader.Number("height", wall.height, 1);
      wall.color = reader.Color("color", wall.color);
      // Walls shorter than 1 cm are refused, as they have no usable direction. The Failed test
      // skips this when a point is only filler.
      if (!reader.Failed() && std::hypot(wall.to.x - wall.from.x, wall.to.y - wall.from.y) < 1) {
        reader.Fail("to", "lies on its start");
      }
      world.walls.push_back(wall);
    } else if (StartsWith(section, "poster ")) {
      Poster poster;
      poster.name = NameAfter(section, "poster ");
      const auto file = reader.Text("image", true);
      const auto wallName = reader.Text("wall", true);
      poster.along = reader.Number("along");
      poster.bottom = reader.Number("bottom", std::nullopt, 0);
      poster.width = reader.Number("width", std::nullopt, 1);
      // `file` and `wallName` are dereferenced only while nothing has failed; a missing key would
      // have left them empty.
      if (!reader.Failed()) poster.image = LoadImage(reader, folder, *file);
      if (!reader.Failed()) posterWalls.emplace_back(section, *wallName);
      world.posters.push_back(poster);
    } else if (StartsWith(section, "patch ")) {
      Patch patch;
      patch.name = NameAfter(section, "patch ");
      patch.center = reader.Point("center");
      patch.size = reader.Point("size");
      patch.color = reader.Color("color");
      world.patches.push_back(patch);
    } else if (StartsWith(section, "box ")) {
      Box box;
      box.name = NameAfter(section, "box ");
      box.center = reader.Point("center");
      box.size = reader.Point("size");
      box.height = reader.Number("height", box.height, 1);
      box.heading = reader.Number("heading", 0.0) * kDegree;
      box.color = reader.Color("color", box.color);
      if (box.size.x < 1 || box.size.y < 1) reader.Fail("size", "is below 1 cm");
      const auto file = reader.Text("image", false);
      if (!reader.Failed()) {
        // A box without a picture gets a checkerboard of 4 x 4 squares in its own colour. This
        // comes after `color` has been read, because the texture is made from it.
        box.texture = file ? LoadImage(reader, folder, *file) : Texture::Checker(box.color, 4);
      }
      world.boxes.push_back(box);
    }
    // Leaving here at the first failure gives each reader an empty error to start with. It also
    // keeps `posterWalls` and `world.posters` in step: no poster without an entry gets past this
    // line.
    if (!error.empty()) return std::nullopt;
  }

  // Done after all sections, so a poster may come before its wall in the file. Entry i belongs to
  // poster i. If several walls match the name, the first one is taken.
  for (std::size_t i = 0; i < posterWalls.size(); ++i) {
    const auto& [section, wallName] = posterWalls[i];
    Poster& poster = world.posters[i];
    bool found = false;
    for (std::size_t w = 0; w < world.walls.size(); ++w) {
      if (platform::SameProfileName(world.walls[w].name, wallName)) {
        poster.wall = w;
        found = true;
        break;
      }
    }
    if (!found) {
      error = "[" + section + "] wall names no wall: '" + wallName + "'";
      return std::nullopt;
    }
  }
  // Checked after the posters, so a file with a poster but no walls gets the poster's error
  // instead of this one.
  if (world.walls.empty()) {
    error = "the world has no walls";
    return std::nullopt;
  }
  return world;
}

std::optional<World> LoadWorld(const std::string& path, std::string& error) {
  const platform::FileContents file = platform::ReadWholeFile(path);
  if (file.status != platform::FileContents::Status::Ok) {
    error = "cannot read the world file '" + path + "': " + platform::DescribeFileError(file.error);
    return std::nullopt;
  }
  const std::string& text = file.text;
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent path; "." then stands for the current folder.
  auto world = ParseWorld(text, folder.empty() ? "." : folder, error);
  if (!world) {
    // ParseWorld does not know the path, so it is put in front here. The read error above already
    // contains it.
    error = path + ": " + error;
    return std::nullopt;
  }
  world->path = path;
  return world;
}

}  // namespace orvo::sim::world
