// The platform's results of the standard dialogs, over scripted answers (no display).
#include "platform/graphics/stddialogs.hpp"

#include <gtest/gtest.h>

#include "platform/runtime/errors.hpp"

namespace {

using rt::Value;

// Dialogs that answer at once with what a test put in the fields. As created, every field is
// empty, which each method reports as a cancel.
class Answers : public hg::StdDialogs {
 public:
  std::vector<std::string> files;  // empty: cancelled
  std::optional<std::array<double, 3>> colour;
  std::optional<hg::Font> chosen_font;
  std::optional<std::string> chosen_folder;
  Filters last_filters;
  bool asked_many = false;

  std::vector<std::string> open_files(const Filters& f, const std::string&, const std::string&,
                                      bool many) override {
    last_filters = f;
    asked_many = many;
    return files;
  }
  // Calls name_of with row 0 as a dialog would on confirming, so the name rule uiputfile passes in
  // is run by these tests as well. One list, `files`, scripts both the open and the save answers.
  std::optional<hg::SaveChoice> save_file(const Filters&, const std::string&, const std::string&,
                                          const SaveName& name_of) override {
    if (files.empty()) return std::nullopt;
    return hg::SaveChoice{name_of(files.front(), 0), std::nullopt};
  }
  std::optional<std::array<double, 3>> color(const std::array<double, 3>&,
                                             const std::string&) override {
    return colour;
  }
  std::optional<hg::Font> font(const hg::Font&, const std::string&) override { return chosen_font; }
  std::optional<std::string> folder(const std::string&, const std::string&) override {
    return chosen_folder;
  }
};

// Installs the answers for the length of one test. TearDown has to take them out again, since the
// installed pointer refers to a member that dies with the fixture.
class StdDialogResults : public ::testing::Test {
 protected:
  void SetUp() override { hg::set_std_dialogs(&answers); }
  void TearDown() override { hg::set_std_dialogs(nullptr); }
  Answers answers;
};

// No field is set, so each dialog is cancelled. The colour chooser differs from the rest: it hands
// back the starting colour instead of 0.
TEST_F(StdDialogResults, CancelledDialogsGiveThePlatformsValues) {
  EXPECT_EQ(hg::uigetfile(Value("*.gnomara"), "Open").name, Value(0.0));
  EXPECT_EQ(hg::uigetfile(Value("*.gnomara"), "Open").folder, Value(0.0));
  EXPECT_EQ(hg::uigetfiles(Value("*.stl"), "Open").name, Value(0.0));
  EXPECT_EQ(hg::uiputfile(Value("*.mat"), "Save").name, Value(0.0));
  EXPECT_EQ(hg::uisetcolor(Value::row({0.1, 0.2, 0.3}), "Colour"), Value::row({0.1, 0.2, 0.3}));
  EXPECT_EQ(hg::uisetfont(Value(), "Font"), Value(0.0));
  EXPECT_EQ(hg::uigetfolder("Folder"), Value(0.0));
}

TEST_F(StdDialogResults, ChosenFilesComeAsNamesAndTheirFolder) {
  answers.files = {"/data/site/a.stl", "/data/site/b.stl"};
  const hg::FileAnswer many = hg::uigetfiles(Value("*.stl;*.STL"), "Models");
  EXPECT_TRUE(answers.asked_many);
  EXPECT_EQ(many.name, Value::cell_row({Value("a.stl"), Value("b.stl")}));
  EXPECT_EQ(many.folder, Value("/data/site/"));
  answers.files = {"/data/site/a.stl"};
  const hg::FileAnswer one = hg::uigetfiles(Value("*.stl"), "Models");
  EXPECT_EQ(one.name, Value::cell_row({Value("a.stl")}));  // a cell even for one file
  // The save reuses the scripted "/data/site/a.stl", which already has the filter's extension and
  // so keeps its name.
  const hg::FileAnswer put = hg::uiputfile(Value("*.stl"), "Save");
  EXPECT_EQ(put.name, Value("a.stl"));
  EXPECT_EQ(put.folder, Value("/data/site/"));
}

// Follows a typed name through uiputfile, the scripted dialog and name_of, then back split into
// name and folder. "/m/site.v2" becomes "/m/site.v2.gnomara", because ".v2" is not an extension of
// the filter, while "out.STL" matches apart from letter case and stays.
TEST_F(StdDialogResults, TheSaveDialogAnswersTheFileToWrite) {
  struct Case {
    const char* typed;
    const char* filter;
    const char* name;
  };
  // Just the first element names Case: the list's type is deduced from it, and the bare braces
  // after it convert to that type.
  for (const Case& c : {Case{"/m/real", "*.gnomara", "real.gnomara"},
                        {"/m/site.v2", "/m/*.gnomara", "site.v2.gnomara"},
                        {"/m/out.STL", "*.stl;*.STL", "out.STL"}}) {
    answers.files = {c.typed};
    const hg::FileAnswer put = hg::uiputfile(Value(c.filter), "Save");
    EXPECT_EQ(put.name, Value(c.name)) << c.typed;
    EXPECT_EQ(put.folder, Value("/m/")) << c.typed;
  }
}

TEST_F(StdDialogResults, ChosenFontIsAFontStructInPoints) {
  // The size goes in as 12 points and must come out as the number 12, with the units spelled out
  // beside it.
  answers.chosen_font = hg::Font{"Liberation Sans", 12, "bold", "italic"};
  const Value f = hg::uisetfont(Value(), "Font");
  EXPECT_EQ(f.field("FontName"), Value("Liberation Sans"));
  EXPECT_EQ(f.field("FontUnits"), Value("points"));
  EXPECT_EQ(f.field("FontSize"), Value(12.0));
  EXPECT_EQ(f.field("FontWeight"), Value("bold"));
  EXPECT_EQ(f.field("FontAngle"), Value("italic"));
}

// A plain TEST, without the fixture that would install answers. Setting nullptr first makes the
// outcome independent of whatever ran before.
TEST(StdDialogsMissing, RaiseAnErrorInsteadOfAnswering) {
  hg::set_std_dialogs(nullptr);
  EXPECT_THROW(hg::uigetfile(Value("*.gnomara"), "Open"), rt::RuntimeError);
}

}  // namespace
