/*
 * Runs a callback either as its stored closure or by turning its text into one function name with
 * literal arguments and looking that name up in a process-wide table. run_command parses the
 * complete text before anything else, then delivers pending events if the text carried the drawnow
 * prefix, and calls the function last. The table starts out with a few built-in window commands,
 * and registration, removal, lookup and DispatcherScope all work on that same table.
 */
#include "platform/graphics/callback.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <utility>

#include "platform/graphics/eventloop.hpp"
#include "platform/graphics/graphics.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

namespace {

// `declared` is the largest argument count that call() accepts; `line` is used only in the error
// raised above it.
struct Entry {
  int declared = 0;
  int line = 1;
  Dispatcher fn;
};

// Built on first use, so a registration made during static initialisation already finds the
// built-in names. std::less<> lets find() take a string_view without building a string.
std::map<std::string, Entry, std::less<>>& registry() {
  static std::map<std::string, Entry, std::less<>> r = [] {
    std::map<std::string, Entry, std::less<>> m;
    // The platform's own functions that callback strings name.
    m["closereq"] = {0, 1, [](const std::vector<rt::Value>&) {
                       // gcbf() is NaN when no callback is running; the current figure is closed
                       // then.
                       const Handle f = std::isnan(gcbf()) ? gcf() : gcbf();
                       if (ishandle(f)) delete_object(f);
                       return rt::Value();
                     }};
    m["drawnow"] = {0, 1, [](const std::vector<rt::Value>&) {
                      drawnow();
                      return rt::Value();
                    }};
    // "uiresume(gcf)", "delete(gco)": the dialogs close themselves with these.
    m["uiresume"] = {1, 1, [](const std::vector<rt::Value>& a) {
                       if (a.empty()) uiresume();
                       else uiresume(a[0].scalar());
                       return rt::Value();
                     }};
    m["delete"] = {1, 1, [](const std::vector<rt::Value>& a) {
                     if (!a.empty() && !a[0].isempty() && ishandle(a[0].scalar()))
                       delete_object(a[0].scalar());
                     return rt::Value();
                   }};
    return m;
  }();
  return r;
}

// A single forward pass over the text, so one instance serves one command. It holds only a view,
// and the text must outlive it.
class Parser {
 public:
  explicit Parser(std::string_view s) : s_(s) {}

  bool command(ParsedCommand& out) {
    blanks();
    std::string first;
    if (!name(first)) return false;
    blanks();
    // The prefix counts only if something follows it: "drawnow;f('a')" sets the flag and names f,
    // while "drawnow;" is a plain call of drawnow.
    if (first == "drawnow" && peek(';')) {
      ++i_;
      blanks();
      if (i_ < s_.size()) {
        out.drawnow = true;
        if (!name(out.name)) return false;
        blanks();
      } else {
        out.name = first;
      }
    } else {
      out.name = first;
    }
    if (peek('(')) {
      ++i_;
      blanks();
      if (!peek(')')) {
        for (;;) {
          rt::Value v;
          // A comma leads back here, so "f(1,)" fails for want of a second argument.
          if (!argument(v)) return false;
          out.args.push_back(std::move(v));
          blanks();
          if (peek(',')) {
            ++i_;
            blanks();
            continue;
          }
          break;
        }
      }
      if (!peek(')')) return false;
      ++i_;
      blanks();
    }
    while (peek(';')) {
      ++i_;
      blanks();
    }
    // Leftover text rejects the command: "f('a');g('b')" stops at g.
    return i_ == s_.size();
  }

 private:
  bool peek(char c) const { return i_ < s_.size() && s_[i_] == c; }
  void blanks() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  bool name(std::string& out) {
    if (i_ >= s_.size() || !std::isalpha(static_cast<unsigned char>(s_[i_]))) return false;
    const std::size_t b = i_;
    while (i_ < s_.size() && (std::isalnum(static_cast<unsigned char>(s_[i_])) || s_[i_] == '_'))
      ++i_;
    out.assign(s_.substr(b, i_ - b));
    return true;
  }
  bool argument(rt::Value& out) {
    // The handle functions of the platform, read when the callback runs.
    for (const auto& [word, handle] : {std::pair<std::string_view, Handle (*)()>{"gcf", gcf},
                                       {"gcbf", gcbf}, {"gcbo", gcbo}, {"gco", gco}}) {
      const std::size_t end = i_ + word.size();
      if (s_.substr(i_, word.size()) == word &&
          (end >= s_.size() || !(std::isalnum(static_cast<unsigned char>(s_[end])) || s_[end] == '_'))) {
        i_ = end;
        // The handle is read during the parse, thus before a drawnow prefix delivers its events.
        // NaN becomes an empty value, which the built-in delete ignores.
        const Handle h = handle();
        out = std::isnan(h) ? rt::Value() : rt::Value(h);
        return true;
      }
    }
    if (peek('\'')) {
      std::string text;
      ++i_;
      for (;;) {
        if (i_ >= s_.size()) return false;
        if (s_[i_] == '\'') {
          if (i_ + 1 < s_.size() && s_[i_ + 1] == '\'') {
            text += '\'';
            i_ += 2;
            continue;
          }
          ++i_;
          break;
        }
        text += s_[i_++];
      }
      out = rt::Value(text);
      return true;
    }
    // A plain number: sign, digits, point, exponent.
    const std::size_t b = i_;
    if (peek('+') || peek('-')) ++i_;
    // Counts digits on both sides of the point, so "5." and ".5" pass but "." does not.
    std::size_t digits = 0;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, ++digits;
    if (peek('.')) {
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, ++digits;
    }
    if (digits == 0) return false;
    if (peek('e') || peek('E')) {
      ++i_;
      if (peek('+') || peek('-')) ++i_;
      std::size_t exp = 0;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, ++exp;
      if (exp == 0) return false;
    }
    const std::string num(s_.substr(b, i_ - b));
    // strtod needs a terminated string, which a view does not promise, hence the copy in `num`.
    out = rt::Value(std::strtod(num.c_str(), nullptr));
    return true;
  }

  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

void Callback::run() const {
  // A closure wins, because its text is then only a label and must not be parsed.
  if (fn_) {
    fn_();
    return;
  }
  if (!empty()) run_command(text_);
}

void register_dispatcher(std::string name, int declared_inputs, Dispatcher fn, int line) {
  registry()[std::move(name)] = Entry{declared_inputs, line, std::move(fn)};
}

void unregister_dispatcher(std::string_view name) {
  auto it = registry().find(name);
  if (it != registry().end()) registry().erase(it);
}

struct DispatcherScope::Saved {
  std::map<std::string, Entry, std::less<>> registry;
};

DispatcherScope::DispatcherScope() : saved_(std::make_unique<Saved>(Saved{registry()})) {}

// Puts the whole table back, so nested scopes must end in reverse order of their creation.
DispatcherScope::~DispatcherScope() {
  registry() = std::move(saved_->registry);
}

bool has_dispatcher(std::string_view name) {
  return registry().find(name) != registry().end();
}

rt::Value call(std::string_view name, const std::vector<rt::Value>& args) {
  auto it = registry().find(name);
  if (it == registry().end())
    throw rt::RuntimeError("Undefined function '" + std::string(name) + "'.");
  const Entry e = it->second;  // the call may re-register
  // Only an excess is refused. A function may receive fewer arguments than declared and has to
  // check, as uiresume does with a.empty().
  if (static_cast<int>(args.size()) > e.declared)
    rt::throw_too_many_arguments(name, e.declared, rt::ArgKind::Inputs, e.line);
  return e.fn(args);
}

bool parse_command(std::string_view command, ParsedCommand& out) {
  // Clears what an earlier parse left in a reused struct. After a false return `out` may be partly
  // filled.
  out = ParsedCommand{};
  return Parser(command).command(out);
}

void run_command(std::string_view command) {
  ParsedCommand c;
  if (!parse_command(command, c))
    throw rt::RuntimeError("The callback \"" + std::string(command) +
                           "\" is not a call of a program function; it was not run.");
  // The name is looked up after the events have run, so a function they register or remove counts.
  if (c.drawnow) drawnow();
  call(c.name, c.args);
}

}  // namespace hg
