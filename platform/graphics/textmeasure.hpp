// Text measurement as a service: Qt font metrics in the application, a deterministic fake in
// tests. `Extent` and every measured layout go through it.
#pragma once

#include <string>
#include <string_view>

namespace hg {

struct Font {
  std::string name = "arial";
  double points = 8;
  std::string weight = "normal";  // light, normal, demi, bold
  std::string angle = "normal";   // normal, italic, oblique
};

struct TextSize {
  double width = 0;   // pixels
  double height = 0;  // pixels
};

class TextMeasure {
 public:
  virtual ~TextMeasure() = default;
  // Size of one line of text.
  virtual TextSize measure(std::string_view line, const Font& font) = 0;
};

// Width = 0.6 em per character (code point), height = 1.25 em; em = points * ppi / 72.
// Bold adds 10% to the width. Simple enough to compute expected values in tests by hand.
class FakeTextMeasure : public TextMeasure {
 public:
  explicit FakeTextMeasure(double pixels_per_inch = 96) : ppi_(pixels_per_inch) {}
  TextSize measure(std::string_view line, const Font& font) override;

 private:
  double ppi_;
};

// The measure in use (a FakeTextMeasure until the application installs its own).
TextMeasure& text_measure();
void set_text_measure(TextMeasure* m);  // nullptr: back to the built-in fake

// Size of a text of one or more lines ('\n' separated): widest line, sum of line heights.
TextSize measure_text(std::string_view text, const Font& font);

}  // namespace hg
