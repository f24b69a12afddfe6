/*
 * Checks the conversion of a prism into panels through its visible results: the objects left in
 * the window and their stored data. prism() builds a known box, convert() runs the conversion with
 * a prepared answer and returns the question's lines, and the tests compare both. The cases cover
 * agreement, refusal, a prism that carries a mesh, and conversion without a question.
 */
#include "objectedit/prismconversion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "objectedit/objectedit_testutil.hpp"
#include "platform/runtime/matrix.hpp"
#include "scene/prism.hpp"
#include "scene/realobjectmeshes.hpp"

namespace {

using gn::testing::points;
using rt::Matrix;
using rt::Value;

struct PrismConversion : gn::testing::EditWindow {
  const Matrix outline{{0, 0}, {4, 0}, {4, 3}, {0, 3}};
  hg::Handle prism() {
    gn::createprism(w.fig, outline.to_value());
    const hg::Handle h = of("Prism");
    hg::setappdata(h, "nom", Value("P"));
    hg::set(h, "UserData", Value("P"));
    // The first component is above 0.9, so lightening the roof by 0.1 has to hit the limit of 1.
    hg::setappdata(h, "couleur", Value::row({0.95, 0.5, 0.2}));
    hg::setappdata(h, "altitude", Value(1.0));
    hg::setappdata(h, "height", Value(2.5));
    reset();
    return h;
  }
  // Converts after asking, answering with the button `answer` and keeping the question.
  std::vector<std::string> convert(hg::Handle h, const char* answer) {
    std::vector<std::string> question;
    // Arranged before the conversion starts, because that call waits in the question until it is
    // answered.
    app.whenWaiting([&] {
      const Value q = hg::get(app.byTag("Question"), "String");
      question = rt::to_strings(q);
      // A null answer stands for closing the question without pressing a button.
      if (answer)
        app.click(app.byTag(answer));
      else
        app.close(hg::ancestor_figure(app.byTag("Question")));
    });
    // The negated handle is what makes convertprism ask.
    gn::convertprism(h, -w.fig);
    return question;
  }
  std::string text(const std::vector<std::string>& lines) {
    std::string t;
    for (const std::string& l : lines) t += (t.empty() ? "" : " ") + l;
    return t;
  }
};

TEST_F(PrismConversion, APrismBecomesItsRoofAndWalls) {
  const hg::Handle h = prism();
  const std::string q = text(convert(h, "Btn1"));  // "Yes"
  EXPECT_NE(q.find("Convert prism P to single panels?"), std::string::npos) << q;
  // Without a mesh on the prism, the warning about deletion must be absent.
  EXPECT_EQ(q.find("deleted"), std::string::npos) << q;
  EXPECT_FALSE(hg::ishandle(h));
  EXPECT_TRUE(all("Prism").empty());
  ASSERT_EQ(all("Hpanel").size(), 1u);
  ASSERT_EQ(all("Vpanel").size(), 4u);
  const hg::Handle roof = named("RoofP");
  ASSERT_NE(roof, 0);
  const Value c = hg::getappdata(roof, "couleur");
  EXPECT_NEAR(c[0], 1, 1e-12);
  EXPECT_NEAR(c[1], 0.6, 1e-12);
  EXPECT_NEAR(c[2], 0.3, 1e-12);
  // The roof lies at the top of the prism: 1 + 2.5 = 3.5.
  EXPECT_EQ(hg::getappdata(roof, "altitude").scalar(), 3.5);
  EXPECT_EQ(hg::getappdata(roof, "polygone"), outline.to_value());
  for (std::size_t i = 0; i < 4; ++i) {
    const hg::Handle wall = named("Wall" + std::to_string(i + 1) + "P");
    ASSERT_NE(wall, 0) << i + 1;
    const std::size_t j = (i + 1) % 4;  // the last wall closes the outline
    EXPECT_EQ(hg::getappdata(wall, "polygone"),
              points({{outline(i, 0), outline(i, 1)}, {outline(j, 0), outline(j, 1)}}));
    EXPECT_EQ(hg::getappdata(wall, "altitude").scalar(), 1);
    EXPECT_EQ(hg::getappdata(wall, "height").scalar(), 2.5);
    EXPECT_EQ(hg::getappdata(wall, "couleur"), Value::row({0.95, 0.5, 0.2}));
  }
  EXPECT_GE(menus, 1);
}

TEST_F(PrismConversion, AnyOtherAnswerKeepsThePrism) {
  for (const char* answer : {"Btn2", static_cast<const char*>(nullptr)}) {
    SCOPED_TRACE(answer ? answer : "closed");
    const hg::Handle h = prism();
    // The whole stored record is compared, so even a partial change before the refusal would show.
    const Value before = gn::testing::storedrecord(h);
    convert(h, answer);
    ASSERT_TRUE(hg::ishandle(h));
    EXPECT_EQ(gn::testing::storedrecord(h), before);
    EXPECT_TRUE(all("Hpanel").empty());
    EXPECT_TRUE(all("Vpanel").empty());
    // Removed so that the next pass starts without a prism; the companion object goes first
    // because it is looked up through h.
    hg::delete_object(space(h));
    hg::delete_object(h);
  }
}

TEST_F(PrismConversion, ItSaysFirstThatTheMeshesGoWithThePrism) {
  const hg::Handle h = prism();
  gn::createmeshonprism(w.fig, h, 1);
  ASSERT_EQ(all("Hmesh").size(), 1u);
  const std::vector<std::string> q = convert(h, "Btn1");
  const std::string t = text(q);
  const auto warning = t.find("maps and their meshes will be deleted");
  ASSERT_NE(warning, std::string::npos) << t;
  // The warning must come before the question it qualifies.
  EXPECT_LT(warning, t.find("Convert prism P to single panels?"));
  EXPECT_TRUE(all("Hmesh").empty());
  EXPECT_EQ(all("Vpanel").size(), 4u);
}

TEST_F(PrismConversion, APositiveWindowConvertsAtOnce) {
  const hg::Handle h = prism();
  // Runs only if something waits for an answer, so a question fails the test.
  app.whenWaiting([] { FAIL() << "nothing is asked"; });
  gn::convertprism(h, w.fig);
  EXPECT_FALSE(hg::ishandle(h));
  EXPECT_EQ(all("Vpanel").size(), 4u);
}

}  // namespace
