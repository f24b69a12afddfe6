// A callback property's value, and the router that runs command strings on dispatchers
// registered by name. Nothing is ever evaluated as code: a command string is one call of a
// registered function with quoted texts and plain numbers as arguments.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/value.hpp"

namespace hg {

using Handle = double;

class Callback {
 public:
  Callback() = default;                                             // empty
  Callback(std::string command) : text_(std::move(command)) {}      // NOLINT: reads as the string
  Callback(const char* command) : text_(command ? command : "") {}  // NOLINT
  // A closure; `label` is what get() shows for it.
  Callback(std::function<void()> fn, std::string label = "<closure>")
      : text_(std::move(label)), fn_(std::move(fn)) {}

  bool empty() const { return !fn_ && text_.find_first_not_of(" \t\r\n;") == std::string::npos; }
  bool is_closure() const { return static_cast<bool>(fn_); }
  const std::string& text() const { return text_; }  // the command, or the closure's label
  rt::Value value() const { return empty() ? rt::Value::empty_string() : rt::Value(text_); }
  // Runs the closure, or routes the command string (hg::run_command).
  void run() const;

 private:
  std::string text_;
  std::function<void()> fn_;
};

// --- the router ----------------------------------------------------------------------------
using Dispatcher = std::function<rt::Value(const std::vector<rt::Value>&)>;

// Registers `fn` under `name` (replacing an earlier one). A call with more than
// `declared_inputs` arguments raises the run-time error naming `name` and `line`.
void register_dispatcher(std::string name, int declared_inputs, Dispatcher fn, int line = 1);
void unregister_dispatcher(std::string_view name);
bool has_dispatcher(std::string_view name);

// Keeps the dispatchers registered when it is made and registers exactly those again when it
// goes: what a test registered or replaced does not leak into the next test.
class DispatcherScope {
 public:
  DispatcherScope();
  ~DispatcherScope();
  DispatcherScope(const DispatcherScope&) = delete;
  DispatcherScope& operator=(const DispatcherScope&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

// Calls a registered function by name with the argument-count check.
rt::Value call(std::string_view name, const std::vector<rt::Value>& args = {});

// Runs a command string of the forms `f`, `f('A')`, `f('A', 'b', 2)`, `drawnow;f(...)`
// (a trailing ';' allowed). Anything else raises rt::RuntimeError without running anything.
void run_command(std::string_view command);

struct ParsedCommand {
  bool drawnow = false;
  std::string name;
  std::vector<rt::Value> args;
};
// The parse behind run_command; false when the text is not one of the accepted forms.
bool parse_command(std::string_view command, ParsedCommand& out);

}  // namespace hg
