/*
 * Builds the starting contents for a new configuration and a new database as runtime values. Two
 * constant tables, one of colour maps and one of towns, are created on first use and then shared
 * read-only. The builders copy them into fresh values on each call, scaling colours from 0..255 to
 * 0..1 and laying both results out column by column. The database function calls both builders and
 * then groups their results into one record as well.
 */
#include "config/defaults.hpp"

#include <vector>

namespace gn {

namespace {

struct MapDef {
  const char* name;
  std::vector<std::vector<double>> keys;  // red, green, blue from 0 to 255, lowest first
};

const std::vector<MapDef>& default_maps() {
  // A function-local static is built on the first call and lives until the program ends, so
  // returning a reference is valid. The order here becomes the field order of the colour map
  // structure.
  static const std::vector<MapDef> maps = {
      {"Brown",
       {{32, 32, 32},
        {119, 56, 32},
        {168, 80, 38},
        {199, 104, 47},
        {219, 128, 59},
        {229, 152, 77},
        {232, 176, 107},
        {231, 200, 154},
        {224, 224, 224}}},
      {"Blue2red",
       {{0, 0, 255},
        {0, 102, 255},
        {0, 143, 255},
        {0, 177, 239},
        {92, 255, 92},
        {255, 255, 0},
        {255, 174, 0},
        {255, 100, 0},
        {255, 0, 0}}},
      {"Cold", {{30, 30, 30}, {127, 199, 255}}},
      {"GrayLevels", {{32, 32, 32}, {224, 224, 224}}},
      {"Init",
       {{85, 53, 34},
        {106, 66, 42},
        {128, 80, 51},
        {149, 93, 59},
        {170, 106, 68},
        {191, 120, 76},
        {212, 133, 85},
        {234, 146, 93},
        {255, 159, 101},
        {255, 173, 110},
        {255, 186, 118},
        {255, 199, 127}}},
      {"Itten",
       {{0, 61, 172},
        {1, 89, 197},
        {0, 135, 190},
        {59, 155, 68},
        {141, 180, 0},
        {252, 229, 0},
        {253, 176, 0},
        {249, 127, 0},
        {251, 75, 0},
        {187, 1, 13}}},
      {"Pink",
       {{15, 0, 0},
        {114, 74, 74},
        {160, 104, 104},
        {195, 129, 128},
        {208, 171, 148},
        {221, 204, 164},
        {233, 233, 180},
        {244, 244, 221},
        {255, 255, 255}}},
      {"RedOrange", {{128, 0, 0}, {255, 192, 0}}},
      {"Summer", {{255, 0, 0}, {255, 255, 0}}},
      {"Yellow", {{32, 0, 0}, {255, 255, 127}}},
  };
  return maps;
}

struct TownDef {
  const char* name;
  const char* tag;
  // Decimal degrees, negative south of the equator: Canberra is -35.2833.
  double latitude;
};

const std::vector<TownDef>& default_towns() {
  // The position in this list is the row number in the cell table, so inserting a town shifts the
  // rows after it.
  static const std::vector<TownDef> towns = {
      {"Baghdad", "Asia", 33.3333},
      {"Bamako", "Africa", 12.65},
      {"Barcelona", "Europe", 41.3833},
      {"Beijing", "Asia", 39.9167},
      {"Calcutta", "Asia", 22.5},
      {"Canberra", "Oceania", -35.2833},
      {"Cape Town", "Africa", -35.9167},
      {"Guadalajara", "North-America", 20.6667},
      {"Guantanamo", "North-America", 20.15},
      {"Hanoï", "Asia", 21.0167},
      {"Ho Chi Minh", "Asia", 10.7667},
      {"Kiev", "Europe", 50.4167},
      {"Kinshasa", "Africa", -4.3},
      {"Lima", "South-America", -12.05},
      {"Liège", "Europe", 50.8833},
      {"Madrid", "Europe", 40.4},
      {"Marseille", "Europe", 43.3},
      {"Moscow", "Europe", 55.75},
      {"Nairobi", "Africa", -1.2833},
      {"Paris", "Europe", 48.8667},
      {"Rio de Janeiro", "South-America", -22.9},
      {"Stockholm", "Europe", 59.3333},
      {"Thule", "Europe", 76.5833},
      {"Tokyo", "Asia", 35.6667},
  };
  return towns;
}

rt::Value default_colormaps() {
  rt::Value maps = rt::Value::structure();
  for (const MapDef& m : default_maps()) {
    // One key is one column, so appending key after key already gives column-major order.
    // RedOrange becomes 128/255, 0, 0, 1, 192/255, 0, a 3x2 matrix.
    std::vector<double> cm;  // 3 x keys, column-major
    // Each key must hold exactly three numbers, or the data would not fit the 3 x keys shape given
    // below.
    for (const auto& rgb : m.keys)
      for (double c : rgb) cm.push_back(c / 255);
    maps.set_field(m.name, rt::Value::matrix(3, m.keys.size(), cm));
  }
  return maps;
}

rt::Value default_towns_table() {
  const auto& towns = default_towns();
  // Columns 0, 1 and 3 are filled below; column 2 and columns 4 to 7 keep the empty cells they are
  // created with.
  rt::Value t = rt::Value::cell(towns.size(), 8);
  for (std::size_t r = 0; r < towns.size(); ++r) {
    // Cells are addressed by row + column * rows. With 24 towns, Paris in row 19 has its name at
    // 19, its tag at 43 and its latitude at 91.
    t.set_cell(r, rt::Value(towns[r].name));
    // The tag sits in a one-element cell row of its own, unlike the plain name and latitude, so a
    // reader has to unwrap it.
    t.set_cell(r + towns.size(), rt::Value::cell_row({rt::Value(towns[r].tag)}));
    t.set_cell(r + 3 * towns.size(), rt::Value(towns[r].latitude));
  }
  return t;
}

}  // namespace

rt::Value param_configparameters() {
  rt::Value p = rt::Value::structure();
  p.set_field("ApplicationPath", rt::Value::empty_string());
  p.set_field("ImagePath", rt::Value::empty_string());
  p.set_field("StlPath", rt::Value::empty_string());
  // Text and numbers are mixed here, so the value is a cell row and not a matrix.
  p.set_field("Video", rt::Value::cell_row({rt::Value("None"), rt::Value(15.0), rt::Value(100.0)}));
  return p;
}

DatabaseDefaults param_databaseparameters() {
  DatabaseDefaults d;
  d.ColorMaps = default_colormaps();
  d.Towns = default_towns_table();
  d.record = rt::Value::structure();
  // The record repeats the two members, so both must be set before this point. A caller can save
  // the record whole or the values one by one.
  d.record.set_field("ColorMaps", d.ColorMaps);
  d.record.set_field("Towns", d.Towns);
  return d;
}

}  // namespace gn
