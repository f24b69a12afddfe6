/*
 * Runs a modal window for filtering, editing and choosing towns, and returns the name of the
 * chosen one, or an empty text. The state lives in the figure's application data: "D" is the table
 * being edited, "stown" the selected town, and the other "s" keys its values as typed. Each
 * callback comes back as towns("set"), where handle_event changes these keys and UpdateTOW redraws
 * the controls from them. The database file is written only on closing, when stopTOW puts the
 * differences between "DAtOpening" and "D" over what the file then holds. The choice travels
 * through the root's "stown", since the figure's data goes with the figure.
 */
#include "config/windows/townseditor.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>
#include <vector>

#include "config/databasecheck.hpp"
#include "config/databasefile.hpp"
#include "config/dialoghooks.hpp"
#include "config/load1.hpp"
#include "config/paths.hpp"
#include "config/siterange.hpp"
#include "config/texthelpers.hpp"
#include "config/towndb.hpp"
#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"
#include "platform/runtime/format.hpp"
#include "ui/appdata.hpp"
#include "ui/buttonframes.hpp"
#include "ui/controlsizing.hpp"
#include "ui/icons.hpp"
#include "ui/modalwindow.hpp"

namespace gn {

namespace {

constexpr std::size_t kColumns = kTownColumns;
// Column 2 has no constant because no step here sets it by itself: it travels with its row, and
// stays a default value in a new town.
constexpr std::size_t kName = 0, kTags = 1, kLatitude = 3, kAltitude = 4;
// Held in "stown" while a new town is not yet saved, so SaveTownTOW refuses it as a town's name.
const char* const kNew = "New";
// Text run by every control, menu item and key press; it reaches setTOW through the dispatcher of
// register_towns, which must be registered first.
const char* const kCallback = "towns('set')";

using Row = std::vector<rt::Value>;

// --- the town table as rows ----------------------------------------------------------------

// What the town lookups read (config/databasecheck): the editor opens and writes over no other.
bool is_town_table(const rt::Value& D) {
  return townsproblem(D).empty();
}

// Cells are stored column after column, so row r, column c is at r + c * n: with 24 towns the
// first latitude is cell 0 + 3 * 24 = 72. A value that is no cell, or has another number of
// columns, gives no rows.
std::vector<Row> rows_of(const rt::Value& D) {
  std::vector<Row> rows;
  if (!D.is_cell() || D.cols() != kColumns) return rows;
  const std::size_t n = D.rows();
  for (std::size_t r = 0; r < n; ++r) {
    Row row(kColumns);
    for (std::size_t c = 0; c < kColumns; ++c) row[c] = D.cell_at(r + c * n);
    rows.push_back(std::move(row));
  }
  return rows;
}

// The inverse of rows_of, with the same column order; an empty list gives a table of no rows that
// still has its columns.
rt::Value table_of(const std::vector<Row>& rows) {
  rt::Value D = rt::Value::cell(rows.size(), kColumns);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (std::size_t c = 0; c < kColumns; ++c) D.set_cell(r + c * rows.size(), rows[r][c]);
  return D;
}

// A name that is not text reads as empty, so callers that may hold an empty name must test it
// before they look up a row.
std::string name_of(const Row& row) {
  return row[kName].is_char() ? row[kName].str() : std::string();
}

// The first row of the town `name`, in a table of rows or in a const one.
template <class Rows>
auto named(Rows& rows, const std::string& name) {
  // The iterator points into the vector passed in: it must not be used after rows are added to or
  // erased from it.
  return std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return name_of(r) == name; });
}

// Erases every row of that name, where named() finds just the first.
void drop(std::vector<Row>& rows, const std::string& name) {
  std::erase_if(rows, [&](const Row& r) { return name_of(r) == name; });
}

// Tags may be stored as a cell of texts, as a single text or as nothing; all three become a list
// here, and empty texts are left out.
std::vector<std::string> texts_of(const rt::Value& v) {
  if (v.is_cell()) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < v.numel(); ++i)
      if (v.cell_at(i).is_char() && !v.cell_at(i).isempty()) out.push_back(v.cell_at(i).str());
    return out;
  }
  if (v.is_char() && !v.isempty()) return {v.str()};
  return {};
}

// The sort comes first because std::unique removes only neighbouring duplicates: Europe, Asia,
// Europe becomes Asia, Europe.
std::vector<std::string> sorted_unique(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  v.erase(std::unique(v.begin(), v.end()), v.end());
  return v;
}

rt::Value cell_row(const std::vector<std::string>& texts) {
  std::vector<rt::Value> items;
  for (const std::string& t : texts) items.emplace_back(t);
  return rt::Value::cell_row(items);
}

// Splits at any white space, so a typed tag cannot contain a blank; a blank text gives no words.
std::vector<std::string> words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

std::vector<std::string> all_tags(const std::vector<Row>& rows) {
  std::vector<std::string> tags;
  for (const Row& row : rows)
    for (const std::string& t : texts_of(row[kTags])) tags.push_back(t);
  return sorted_unique(tags);
}

// One shared tag is enough, so each tag added to the filter can only widen the list. An empty
// filter matches no row, which is why UpdateTOW tests for it separately.
bool has_any_tag(const Row& row, const std::vector<std::string>& filter) {
  for (const std::string& t : texts_of(row[kTags]))
    if (std::find(filter.begin(), filter.end(), t) != filter.end()) return true;
  return false;
}

// --- reading typed numbers -----------------------------------------------------------------

// One finite plain number (the safe parser: no evaluation); nullopt for anything else.
std::optional<double> plain_number(const std::string& text) {
  const rt::Str2Num r = rt::str2numfinite(text);
  // Two numbers such as "45 30" are no plain number, which lets typed_latitude go on to read them
  // as degrees and minutes.
  if (!r.ok || r.values.size() != 1) return std::nullopt;
  return r.values[0];
}

// A plain number as typed, else degrees and minutes ("32°45'S", "45 30"), that a site can
// take; anything else, an empty text included, is refused with a message: a model of the
// town's site would not keep it.
std::optional<double> typed_latitude(const std::string& text) {
  // The plain reading is tried first, so "-32.75" is taken as decimal degrees; "32°45'S" fails it
  // and is converted to the same value, -(32 + 45/60).
  std::optional<double> v = plain_number(text);
  if (!v) v = convertdmh2l(text);
  return typedsitevalue(text, v, kSiteLatitude, BlankText::Refused);
}

// One plain number that a site can take, as typed; anything else, an empty text included, is
// refused with a message: a model of the town's site would not keep it.
std::optional<double> typed_altitude(const std::string& text) {
  return typedsitevalue(text, plain_number(text), kSiteAltitude, BlankText::Refused);
}

// --- the window record -----------------------------------------------------------------------

rt::Value get(hg::Handle fig, std::string_view key) {
  return getappdata1(fig, key);
}
void put(hg::Handle fig, std::string_view key, rt::Value v) {
  hg::setappdata(fig, key, std::move(v));
}
// Looks in the table of handles by tag that build stores once, so a control created or tagged
// after that is not found here.
hg::Handle control(hg::Handle fig, std::string_view tag) {
  return getfield1(get(fig, "handles"), tag).scalar();
}
std::string text_key(hg::Handle fig, std::string_view key) {
  const rt::Value v = get(fig, key);
  return v.is_char() ? v.str() : std::string();
}

// Clears the selection alone. The other "s" keys keep their old values, which do no harm: save
// does nothing without a selection, and select_town and "New" overwrite them all.
void unselect(hg::Handle fig) {
  put(fig, "stown", rt::Value::empty_string());
}

std::string number_text(const rt::Value& v) {
  return v.is_numeric() && !v.isempty() ? rt::num2str(v.scalar()) : std::string();
}

// --- refresh -------------------------------------------------------------------------------

void fill_tag_menu(hg::Handle menu, const std::vector<std::string>& tags, const char* item_tag) {
  // The old items go first, or each refresh would add the tags again. The item tag tells
  // handle_event where a picked label belongs: "preTAG" to the filter, "preTAG2" to the town's own
  // tags.
  hg::delete_objects(hg::allchild(menu));
  for (const std::string& t : tags)
    hg::uimenu(menu, {{"Label", t}, {"Tag", item_tag}, {"Callback", kCallback}});
}

// Redraws each control from the stored keys, so a field whose text was refused returns to its last
// accepted value. It also writes back the cleaned filter.
void UpdateTOW(hg::Handle fig) {
  const std::vector<Row> rows = rows_of(get(fig, "D"));
  const std::vector<std::string> tags = all_tags(rows);
  std::vector<std::string> filter = texts_of(get(fig, "tags"));
  if (tags.empty()) {
    filter.clear();
  } else {
    // Drops filter tags that no town has, for instance after the last town with a tag was deleted.
    // "Europe Mars" becomes "Europe" if no town has the tag Mars; "Mars" alone leaves no filter,
    // and all towns are listed.
    std::erase_if(filter, [&](const std::string& t) {
      return std::find(tags.begin(), tags.end(), t) == tags.end();
    });
    filter = sorted_unique(filter);
  }
  put(fig, "tags", filter.empty() ? rt::Value() : cell_row(filter));
  fill_tag_menu(control(fig, "ListOfTags"), tags, "preTAG");
  fill_tag_menu(control(fig, "ListOfExistingTags"), tags, "preTAG2");

  std::vector<std::string> shown;
  for (const Row& row : rows)
    if (filter.empty() || has_any_tag(row, filter)) shown.push_back(name_of(row));
  // The list is in name order while the table keeps its own, with a chosen town moved last. A list
  // row is therefore no table row, and towns are looked up by name.
  std::sort(shown.begin(), shown.end());

  const hg::Handle list = control(fig, "liste");
  const std::string stown = text_key(fig, "stown");
  const bool selected = !stown.empty() && stown != kNew;
  // Stays empty, with no row highlighted, when the selected town is not among those shown, as when
  // its newly saved tags no longer match the filter.
  rt::Value value;
  if (selected) {
    const auto it = std::find(shown.begin(), shown.end(), stown);
    // List rows count from 1, iterators from 0.
    if (it != shown.end()) value = rt::Value(static_cast<double>(it - shown.begin() + 1));
  } else if (!shown.empty()) {
    // With no town selected the highlight keeps its row number, limited to the new length: row 24
    // becomes row 9 when the filter leaves 9 towns. This highlight selects nothing, since "stown"
    // stays as it is.
    const rt::Value previous = hg::get(list, "Value");
    const double row = previous.is_numeric() && !previous.isempty() ? previous.scalar() : 1;
    value = rt::Value(std::clamp(row, 1.0, static_cast<double>(shown.size())));
  }
  hg::set(list, {{"String", rt::Value::cellstr(shown)}, {"Value", value}});

  std::string filter_text;
  for (const std::string& t : filter) filter_text += (filter_text.empty() ? "" : " ") + t;
  hg::set(control(fig, "tags"), "String", filter_text);

  const rt::Value window_colour = hg::get(fig, "Color");
  const hg::Handle name = control(fig, "name");
  // No town selected: the fields are emptied and the name is locked, its background that of the
  // window.
  if (stown.empty()) {
    for (const char* tag : {"name", "tag", "latitude", "altitude"})
      hg::set(control(fig, tag), "String", "");
    hg::set(name, {{"Enable", "off"}, {"BackgroundColor", window_colour}});
    return;
  }
  // Only a new town's name can be typed. An existing town is saved under "stown", so it cannot be
  // renamed here, and edited_towns can match rows by name.
  const bool isnew = stown == kNew;
  hg::set(name, {{"String", text_key(fig, "sname")},
                 {"Enable", isnew ? "on" : "off"},
                 {"BackgroundColor", isnew ? rt::Value::row({1, 1, 1}) : window_colour}});
  hg::set(control(fig, "tag"), "String", Cell2StringTOW(get(fig, "stag")));
  const rt::Value lat = get(fig, "slatitude");
  hg::set(control(fig, "latitude"), "String",
          lat.is_numeric() && !lat.isempty() ? convertl2dmh(lat.scalar()) : std::string());
  hg::set(control(fig, "altitude"), "String", number_text(get(fig, "saltitude")));
}

// --- saving --------------------------------------------------------------------------------

// The towns added, edited or deleted in the window: those whose row differs between the table
// read at opening and the window's one, in the window's order, the deleted ones last.
std::vector<std::string> edited_towns(const std::vector<Row>& opened, const std::vector<Row>& now) {
  // Whole rows are compared, so a value changed and then changed back is no edit. Opened with A,
  // B, C, then B edited, C deleted and D added, the result is B, D, C.
  std::vector<std::string> names;
  for (const Row& row : now) {
    const auto before = named(opened, name_of(row));
    if (before == opened.end() || *before != row) names.push_back(name_of(row));
  }
  for (const Row& row : opened)
    if (named(now, name_of(row)) == now.end()) names.push_back(name_of(row));
  return names;
}

// A chosen town counts as an edit even if its values are unchanged, because its row must be moved
// last in the file.
bool has_edits(hg::Handle fig) {
  return !text_key(fig, "chosen").empty() ||
         !edited_towns(rows_of(get(fig, "DAtOpening")), rows_of(get(fig, "D"))).empty();
}

// The window's edits over the table the file holds now, town by town: an edited town replaces
// the row of its name, an added one comes last, a deleted one goes; the chosen town is moved
// last. The towns the window did not touch stay as the file holds them, whoever wrote them.
// nullopt for a stored table that is no town table.
std::optional<rt::Value> with_edits(const rt::Value& stored, hg::Handle fig) {
  if (!is_town_table(stored)) return std::nullopt;
  std::vector<Row> rows = rows_of(stored);
  std::vector<Row> now = rows_of(get(fig, "D"));
  for (const std::string& name : edited_towns(rows_of(get(fig, "DAtOpening")), now)) {
    const auto edited = named(now, name);
    // Looked up again for each name, because drop and push_back invalidate iterators into rows.
    const auto row = named(rows, name);
    if (edited == now.end())
      drop(rows, name);
    else if (row != rows.end())
      *row = *edited;
    else
      rows.push_back(*edited);
  }
  const std::string chosen = text_key(fig, "chosen");
  // Moves the chosen row to the end and keeps the order of the others: A, B, C, D with B chosen
  // becomes A, C, D, B. The test for an empty name matters, since a row without a text name would
  // match it.
  const auto row = named(rows, chosen);
  if (!chosen.empty() && row != rows.end()) std::rotate(row, row + 1, rows.end());
  return table_of(rows);
}

// Writes the window's edits into the database file; when the file could not be read or
// written (nothing is changed then), says so with the reason.
DatabaseSave save_towns(hg::Handle fig) {
  // The edits are computed inside the callback, from the table it is handed, and not from the one
  // read at opening. The callback reads the figure's data, so the figure must still exist.
  const DatabaseSave saved = savedatabaserecord(
      "Towns", [fig](const rt::Value& stored) { return with_edits(stored, fig); });
  if (saved.status == DatabaseSave::Saved) {
    rt::fprintf(stdout, "Saving towns in database %s ...\n", {saved.file});
    std::fflush(stdout);
  }
  return saved;
}

// --- closing -------------------------------------------------------------------------------

void stopTOW(hg::Handle fig) {
  // With no edits nothing is written, and the default DatabaseSave stands for the result: its
  // status must be Saved for the window to close without a question.
  const DatabaseSave saved = has_edits(fig) ? save_towns(fig) : DatabaseSave{};
  if (saved.status != DatabaseSave::Saved) {
    // Without a way out the window could never close while the file stays unreadable.
    const std::string answer = ask_questiondialog(
        rt::sprintf("Unable to save the towns in Gnomara database %s (%s). Close without saving?",
                    {saved.file, saved.error}),
        "---Towns", {"Yes", "No"}, "No");
    // Any answer but yes keeps the window open with its edits, so that closing can be tried again.
    if (rt::lower(answer) != "yes") return;
  }
  // Deleting the figure ends the wait in initTOW and discards "D", so it comes after the save.
  hg::delete_object(fig);
}

// --- events --------------------------------------------------------------------------------

void select_town(hg::Handle fig, const std::string& town) {
  // Copies the town's row into the "s" keys, where typed values are kept until "Save" puts them
  // into "D". Selecting a town again therefore drops unsaved changes; a name not in the table
  // changes nothing.
  for (const Row& row : rows_of(get(fig, "D"))) {
    if (name_of(row) != town) continue;
    put(fig, "stown", rt::Value(town));
    put(fig, "sname", rt::Value(town));
    put(fig, "stag", row[kTags]);
    put(fig, "slatitude", row[kLatitude]);
    put(fig, "saltitude", row[kAltitude]);
    return;
  }
}

// Turns the list's row, counted from 1, into a name: row 3 is items[2]. An empty list value or a
// row out of range gives an empty text.
std::string clicked_town(hg::Handle list) {
  const rt::Value v = hg::get(list, "Value");
  const std::vector<std::string> items = rt::to_strings(hg::get(list, "String"));
  if (!v.is_numeric() || v.isempty()) return {};
  const double k = v.scalar();
  if (k < 1 || k > static_cast<double>(items.size())) return {};
  return items[static_cast<std::size_t>(k) - 1];
}

// Chooses the selected town: the window closes, writing the file with the town's row last.
void choose(hg::Handle fig) {
  // Goes by the selected town and not by the highlighted row, so a highlight alone chooses
  // nothing. A new town must be saved before it can be chosen.
  const std::string town = text_key(fig, "stown");
  if (town.empty() || town == kNew) return;
  std::vector<Row> rows = rows_of(get(fig, "D"));
  if (named(rows, town) == rows.end()) return;
  put(fig, "chosen", rt::Value(town));
  // Kept on the root, which outlives the figure, and set before stopTOW deletes the figure:
  // initTOW reads it once the window is gone.
  hg::setappdata(hg::kRoot, "stown", rt::Value(town));
  stopTOW(fig);
}

// "Save"; false when a new town was refused (no refresh then).
bool save(hg::Handle fig) {
  const std::string stown = text_key(fig, "stown");
  // With no town selected there is nothing to save, but the refresh still empties whatever was
  // typed in the fields.
  if (stown.empty()) return true;
  const bool isnew = stown == kNew;
  const rt::Value D = SaveTownTOW(get(fig, "D"), isnew, isnew ? text_key(fig, "sname") : stown,
                                  get(fig, "stag"), get(fig, "slatitude"), get(fig, "saltitude"));
  // An empty result means a refusal only for a new town. Skipping the refresh leaves the fields as
  // they are, to be corrected.
  if (D.isempty() && isnew) return false;
  put(fig, "D", D);
  // The new town becomes the selected one under its own name, and the filter is cleared so that
  // its row is listed whatever its tags.
  if (isnew) {
    put(fig, "stown", get(fig, "sname"));
    put(fig, "tags", rt::Value());
  }
  return true;
}

// "Delete"; false when nothing is to be refreshed.
bool remove(hg::Handle fig) {
  const std::string stown = text_key(fig, "stown");
  if (stown.empty()) return false;
  // A new town is not in "D" yet, so it is dropped without a question.
  if (stown == kNew) {
    unselect(fig);
    return true;
  }
  const std::string answer = ask_questiondialog(
      rt::sprintf("Remove town %s from database?", {stown}), "---Delete", {"Yes", "No"}, "No");
  if (rt::lower(answer) != "yes") return false;
  // Removes the town from the window's table; the file loses it when the window closes and saves.
  std::vector<Row> rows = rows_of(get(fig, "D"));
  drop(rows, stown);
  put(fig, "D", table_of(rows));
  unselect(fig);
  return true;
}

std::string typed(hg::Handle h) {
  // Takes the first line alone; a control with no line of text gives an empty text.
  return rt::deblank(rt::to_strings(hg::get(h, "String")).empty()
                         ? std::string()
                         : rt::to_strings(hg::get(h, "String")).front());
}

// Picking a tag that is already there changes nothing, since duplicates are removed. Whatever form
// the key had, it becomes a row of texts.
void add_to(hg::Handle fig, std::string_view key, const std::string& label) {
  std::vector<std::string> v = texts_of(get(fig, key));
  v.push_back(label);
  put(fig, key, cell_row(sorted_unique(v)));
}

// One control, menu item or key; false when no refresh follows.
bool handle_event(hg::Handle fig, hg::Handle obj) {
  // A key press has the figure itself as its object. Escape closes the window as its close button
  // does, and other keys do nothing.
  if (obj == fig) {
    if (hg::get(fig, "CurrentCharacter").str() == "\x1b") stopTOW(fig);
    return false;
  }
  if (hg::type_of(obj) == "uicontrol") releasefocusuicontrol(obj);
  const std::string tag = hg::get_string(obj, "Tag");
  if (tag == "liste") {
    // A single click is "normal" and a double click "open". Shift and control clicks give other
    // types: they leave the selected town alone, and the refresh puts the highlight back on it.
    const std::string type = hg::get_string(fig, "SelectionType");
    if (type == "normal") {
      const std::string town = clicked_town(obj);
      if (!town.empty()) select_town(fig, town);
    } else if (type == "open") {
      choose(fig);
      // The figure may be gone by now, so no refresh may follow.
      return false;
    }
  } else if (tag == "deletetags") {
    // Each change of the filter also drops the selection, so the fields do not go on showing a
    // town that the new list may leave out. Unsaved values are lost with it.
    put(fig, "tags", rt::Value());
    unselect(fig);
  } else if (tag == "preTAG") {
    add_to(fig, "tags", hg::get_string(obj, "Label"));
    unselect(fig);
  } else if (tag == "tags") {
    const std::vector<std::string> w = words(typed(obj));
    put(fig, "tags", w.empty() ? rt::Value() : cell_row(w));
    unselect(fig);
  } else if (tag == "name") {
    const std::string t = typed(obj);
    // An emptied name is ignored, and the refresh shows the former one again.
    if (!t.empty()) put(fig, "sname", rt::Value(t));
  } else if (tag == "preTAG2") {
    add_to(fig, "stag", hg::get_string(obj, "Label"));
  } else if (tag == "tag") {
    const std::vector<std::string> w = words(typed(obj));
    put(fig, "stag", w.empty() ? rt::Value() : cell_row(w));
  } else if (tag == "latitude" || tag == "altitude") {
    // A town always has both: an emptied field is refused as a wrong text is.
    const std::string t = typed(obj);
    const bool latitude = tag == "latitude";
    const std::optional<double> v = latitude ? typed_latitude(t) : typed_altitude(t);
    // A refused text leaves the stored value, which the refresh writes back into the field. An
    // accepted latitude is shown again in the form convertl2dmh gives it.
    if (v) put(fig, latitude ? "slatitude" : "saltitude", rt::Value(*v));
  } else if (tag == "new") {
    // Latitude and altitude start at 0 so that both hold a number even if nothing is typed. The
    // name starts as the reserved one, so saving is refused until another is typed.
    put(fig, "stown", rt::Value(kNew));
    put(fig, "sname", rt::Value(kNew));
    put(fig, "stag", rt::Value::empty_string());
    put(fig, "slatitude", rt::Value(0.0));
    put(fig, "saltitude", rt::Value(0.0));
  } else if (tag == "save") {
    return save(fig);
  } else if (tag == "delete") {
    return remove(fig);
  }
  return true;
}

void setTOW() {
  const hg::Handle obj = hg::gcbo();
  const hg::Handle fig = hg::gcbf();
  // The callback's figure may be gone or be another window; the keys used below exist just on the
  // town editor.
  if (!hg::ishandle(fig) || hg::get_string(fig, "Tag") != "TownDatabase") return;
  // The figure is tested again because the event may have closed it.
  if (handle_event(fig, obj) && hg::ishandle(fig)) UpdateTOW(fig);
}

// --- building ------------------------------------------------------------------------------

rt::Value grid(std::size_t rows, std::size_t cols, const std::vector<rt::Value>& row_major) {
  // The items are given row by row but stored column by column. In the 4 by 2 town grid, item 3,
  // the field beside "Tags:", is row 1, column 1 and goes to cell 1 + 1 * 4 = 5.
  rt::Value v = rt::Value::cell(rows, cols);
  for (std::size_t j = 0; j < rows; ++j)
    for (std::size_t i = 0; i < cols; ++i) v.set_cell(j + i * rows, row_major[j * cols + i]);
  return v;
}

// The styles and texts of one group have the same shape, and build passes the same pair to
// measuring and to building, so that the sizes agree.
struct Parts {
  rt::Value list_styles, list_strings, town_styles, town_strings, bar;
};

Parts parts_of(const std::vector<Row>& rows) {
  // Gives the text fields their size when they are measured; UpdateTOW replaces it before build
  // makes the window visible.
  const rt::Value size_text(c79(10));
  std::vector<std::string> names;
  for (const Row& r : rows) names.push_back(name_of(r));
  Parts p;
  p.list_styles = grid(2, 1, {rt::Value("listbox200"), rt::Value("edit")});
  p.list_strings = grid(2, 1, {rt::Value::cellstr(names), size_text});
  std::vector<rt::Value> styles, strings;
  for (const char* label : {"Name:", "Tags:", "Latitude:", "Altitude:"}) {
    styles.insert(styles.end(), {rt::Value("text"), rt::Value("edit")});
    strings.insert(strings.end(), {rt::Value(label), size_text});
  }
  p.town_styles = grid(4, 2, styles);
  p.town_strings = grid(4, 2, strings);
  p.bar = grid(1, 3, {rt::Value(" New "), rt::Value(" Save "), rt::Value(" Delete ")});
  return p;
}

// The tag is what handle_event branches on and what control() looks up, so a renamed tag must be
// changed there too.
void dress(hg::Handle h, const char* tag, const char* tooltip) {
  hg::set(h, {{"Tag", tag}, {"TooltipString", tooltip}, {"Callback", kCallback}});
}

void place(hg::Handle fig, std::optional<hg::Handle> caller, double W, double H) {
  // Puts the editor left of the calling figure with their tops level, allowing 31 pixels for each
  // toolbar. A caller at 400, 100 sized 500 by 300 without toolbar gives top 401; an editor of 300
  // by 265 then goes to 400 - 7 - 300 = 93 and 401 - 265 = 136.
  if (caller && hg::ishandle(*caller) && hg::type_of(*caller) == "figure") {
    const hg::Rect c = hg::pixel_position(*caller);
    const double bars =
        static_cast<double>(hg::findall(*caller, {{"Type", rt::Value("uitoolbar")}}).size());
    const double top = c[1] + c[3] + 1 + 31 * bars;
    hg::set(fig, "Position", rt::Value::row({c[0] - 7 - W, top - H, W, H}));
  } else {
    // Without a calling figure the editor is centred on the pointer.
    const rt::Value p = hg::get(hg::kRoot, "PointerLocation");
    hg::set(fig, "Position", rt::Value::row({p[0] - W / 2, p[1] - H / 2, W, H}));
  }
  // Either position can lie partly off the screen, so the window is moved back onto it.
  hg::movegui(fig, "onscreen");
}

hg::Handle build(const rt::Value& D, const rt::Value& library, std::optional<hg::Handle> caller) {
  const std::array<double, 3> bg = param_windowsbackgroundcolor();
  const rt::Value colour = rt::Value::row({bg[0], bg[1], bg[2]});
  const hg::Handle fig = modalwindow(
      "Town Database", "TownDatabase", 300, 265, colour,
      {{"Renderer", "zbuffer"}, {"KeyPressFcn", kCallback}, {"CloseRequestFcn", "towns('stop')"}});
  hg::set(fig, dialog_control_defaults(colour, 10, "cancel"));
  const Parts p = parts_of(rows_of(D));
  // The three parts are measured before any is built, because the window takes the greatest width
  // and the sum of the heights.
  const FrameSize list = measurebuttongroup(fig, "list", p.list_styles, p.list_strings);
  const FrameSize town = measurebuttongroup(fig, "town", p.town_styles, p.town_strings);
  const FrameSize bar = measurebuttonbar(fig, p.bar);
  const double W = std::max({list.Ltot, town.Ltot, bar.Ltot});
  const double H = list.Htot + town.Htot + bar.Htot;
  hg::set(fig, "Position", rt::Value::row({1, 1, W, H}));
  hg::drawnow();

  const BarHandles b = buildbuttonbar(fig, p.bar);
  // Parts are stacked from the bottom: the button bar at 0, the town fields above it, the list on
  // top.
  const GroupHandles t =
      buildbuttongroup(fig, bar.Htot, town.Htot, "town", p.town_styles, p.town_strings, 0);
  const GroupHandles l = buildbuttongroup(fig, bar.Htot + town.Htot, list.Htot, "list",
                                          p.list_styles, p.list_strings, 0);
  dress(b.hbut[0], "new", "Create a new town");
  dress(b.hbut[1], "save", "Save town");
  dress(b.hbut[2], "delete", "Delete selected town");
  dress(t.hbut.at(0, 1), "name", "Town name");
  dress(t.hbut.at(1, 1), "tag", "Town tag(s) (right-click for menu)");
  dress(t.hbut.at(2, 1), "latitude", "Town latitude (ex: 32°45'S or -32.75)");
  dress(t.hbut.at(3, 1), "altitude", "Town altitude AMSL (m)");
  const hg::Handle liste = l.hbut.at(0, 0), filter = l.hbut.at(1, 0);
  dress(liste, "liste", "Double-click to select");
  dress(filter, "tags", "List of tags (right-click for menu)");

  const ButtonFrameSpacing sp = param_buttonframe();
  const double left = sp.espab + sp.espaf, L = W - 2 * sp.espaf - 2 * sp.espab;
  const hg::Rect lp = hg::pixel_position(liste), fp = hg::pixel_position(filter);
  hg::set_pixel_position(liste, {left, lp[1], L, lp[3]});
  // The filter field gives up room for a square button as wide as the field is high: field, gap
  // and button together fill the width L of the list.
  hg::set_pixel_position(filter, {left, fp[1], L - fp[3] - sp.espab, fp[3]});
  const hg::Handle clear =
      hg::uicontrol(fig, {{"Style", "pushbutton"}, {"CData", library.field("icon16_delete")}});
  hg::set_pixel_position(clear, {left + L - fp[3], fp[1], fp[3], fp[3]});
  dress(clear, "deletetags", "Delete selection tags");

  // The menus start empty; UpdateTOW fills them with the tags in use.
  hg::set(filter, "UIContextMenu", hg::uicontextmenu(fig, {{"Tag", "ListOfTags"}}));
  hg::set(t.hbut.at(1, 1), "UIContextMenu",
          hg::uicontextmenu(fig, {{"Tag", "ListOfExistingTags"}}));

  // Taken after all controls and menus have their tags, and before UpdateTOW, which finds them
  // through it.
  put(fig, "handles", hg::guihandles(fig));
  put(fig, "D", D);
  // Not changed after this: it is what the edits are measured against on closing.
  put(fig, "DAtOpening", D);
  put(fig, "tags", rt::Value());
  unselect(fig);
  put(fig, "sname", rt::Value::empty_string());
  put(fig, "stag", rt::Value());
  put(fig, "slatitude", rt::Value());
  put(fig, "saltitude", rt::Value());
  put(fig, "chosen", rt::Value::empty_string());
  UpdateTOW(fig);
  seticonfile(fig, "earth2.ico");
  // Placed while still hidden, so the window does not appear in one spot and jump to another.
  place(fig, caller, W, H);
  hg::set(fig, "Visible", "on");
  return fig;
}

std::string initTOW(std::optional<hg::Handle> caller) {
  const std::string file = getpathtext("DBFile");
  const rt::Value db = load1(file);
  // Checked before a window exists, so a bad table ends in an error and not in an editor that
  // could write over it.
  if (!db.is_struct() || !db.has_field("Towns") || !is_town_table(db.field("Towns")))
    throw rt::RuntimeError(rt::sprintf("Unable to load towns in Gnomara database (%s).", {file}));
  const rt::Value library = loadiconlibrary();
  if (!library.is_struct() || !library.has_field("icon16_delete"))
    throw rt::RuntimeError("The town editor needs the icon library.");
  const hg::Handle fig = build(db.field("Towns"), library, caller);
  // Forgets the choice of an earlier call, which would otherwise be returned when this window
  // closes without one.
  hg::setappdata(hg::kRoot, "stown", rt::Value::empty_string());
  // The callbacks run during this wait, which ends when stopTOW deletes the figure.
  hg::waitfor(fig);
  const rt::Value chosen = getappdata1(hg::kRoot, "stown");
  return chosen.is_char() ? chosen.str() : std::string();
}

}  // namespace

void register_towns() {
  // Each call of towns comes through here, so an existing dispatcher is kept. A text argument is
  // an action; no argument, or a figure handle as a number, opens the editor and returns the town.
  if (!hg::has_dispatcher("towns"))
    hg::register_dispatcher("towns", 1, [](const std::vector<rt::Value>& args) -> rt::Value {
      if (args.empty()) return rt::Value(towns(std::nullopt));
      if (args[0].is_char()) {
        towns(args[0].str());
        return {};
      }
      return rt::Value(towns(args[0].is_numeric() && !args[0].isempty()
                                 ? std::optional<hg::Handle>(args[0].scalar())
                                 : std::nullopt));
    });
}

std::string towns(std::optional<hg::Handle> caller) {
  register_towns();
  return initTOW(caller);
}

// The callbacks' entry: "set" handles a control or key, "stop" a request to close the window.
// Other actions do nothing.
void towns(const std::string& action) {
  register_towns();
  if (action == "set") {
    setTOW();
  } else if (action == "stop") {
    const hg::Handle fig = hg::gcbf();
    if (hg::ishandle(fig)) stopTOW(fig);
  }
}

// Returns a changed copy of the table, with the new town last or the existing one changed in its
// place. An empty value means that a new town was refused, and a message has said why.
rt::Value SaveTownTOW(const rt::Value& D, bool isnew, const std::string& name,
                      const rt::Value& tags, const rt::Value& latitude, const rt::Value& altitude) {
  std::vector<Row> rows = rows_of(D);
  if (isnew && (name.empty() || name == kNew)) {
    show_errordialog("Type in a valid name to save the town");
    return {};
  }
  const auto it = named(rows, name);
  if (isnew && it != rows.end()) {
    show_errordialog(
        rt::sprintf("Town %s already in database. Select another name.", {rt::Value(name)}));
    return {};
  }
  Row* row = nullptr;
  if (isnew) {
    // Adding a row invalidates the iterator found above, so the new row is taken from the end.
    rows.emplace_back(kColumns);
    row = &rows.back();
  } else if (it != rows.end()) {
    row = &*it;
  } else {
    // A town that is not new and not in the table changes nothing.
    return table_of(rows);
  }
  (*row)[kName] = rt::Value(name);
  (*row)[kTags] = tags;
  (*row)[kLatitude] = latitude;
  (*row)[kAltitude] = altitude;
  return table_of(rows);
}

// The inverse of words(): Asia and Europe give "Asia Europe", the last blank being removed.
std::string Cell2StringTOW(const rt::Value& tags) {
  std::string s;
  for (const std::string& t : texts_of(tags)) s += t + " ";
  return rt::deblank(s);
}

}  // namespace gn
