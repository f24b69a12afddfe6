// The objects of the graphics tree and the registry that owns them. Used inside
// platform/graphics; the rest of the program goes through graphics.hpp.
#pragma once

#include <cstdint>

#include <algorithm>
#include <array>
#include <bitset>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/graphics/callback.hpp"
#include "platform/graphics/properties.hpp"

namespace hg {

class Observer;

// Ordered key -> value store (application data).
class AppData {
 public:
  const rt::Value* find(std::string_view key) const;
  rt::Value* find(std::string_view key) {
    return const_cast<rt::Value*>(std::as_const(*this).find(key));
  }
  void set(std::string_view key, rt::Value v);
  bool remove(std::string_view key);
  // The stamp of the value under key (0 when absent): a number no other value took, given
  // anew each time the value is set or touched (changed where it is kept).
  std::uint64_t stamp(std::string_view key) const;
  void touch(std::string_view key);
  bool empty() const { return items_.empty(); }
  rt::Value as_struct() const;
  const std::vector<std::pair<std::string, rt::Value>>& items() const { return items_; }

 private:
  // The place of key in items_, or items_.size() when absent.
  std::size_t index_of(std::string_view key) const;
  std::vector<std::pair<std::string, rt::Value>> items_;
  std::vector<std::uint64_t> stamps_;  // beside items_
};

class Object;

// Values derived from others when first read: a patch keeps two views of its data and fills
// the second only when something reads it (patchdata.cpp). A derivation holds the values it
// derives from, as they were when it was made, so the result does not depend on when it runs.
class Derivation {
 public:
  explicit Derivation(std::vector<int> written) : written_(std::move(written)) {}
  virtual ~Derivation() = default;
  // The properties it writes.
  const std::vector<int>& written() const { return written_; }
  bool writes(int index) const {
    return std::find(written_.begin(), written_.end(), index) != written_.end();
  }
  // Stores the derived values (Object::store: no notice, no checks).
  virtual void apply(Object& o) const = 0;

 private:
  std::vector<int> written_;
};

// More properties than any type has: the size of an object's set of deferred writes.
inline constexpr std::size_t kMaxProperties = 128;

class Object {
 public:
  Object(Handle h, const TypeInfo& info, Object* parent)
      : handle_(h), info_(&info), parent_(parent) {}
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  Handle handle() const { return handle_; }
  const TypeInfo& info() const { return *info_; }
  Type type() const { return info_->type(); }
  Object* parent() const { return parent_; }
  void set_parent(Object* p) { parent_ = p; }
  // Children newest first. They are stored oldest first, so that adding one is cheap.
  // A plain reversed range, not std::views::reverse: clang, which builds the fuzz programs,
  // cannot compile that view against the standard library of the gcc we build with.
  struct NewestFirst {
    std::vector<Object*>::const_reverse_iterator first, last;
    auto begin() const { return first; }
    auto end() const { return last; }
    bool empty() const { return first == last; }
  };
  NewestFirst children() const { return {kids_.rbegin(), kids_.rend()}; }
  std::vector<Object*> children_list() const { return {kids_.rbegin(), kids_.rend()}; }
  const std::vector<Object*>& children_oldest_first() const { return kids_; }
  void set_children_list(const std::vector<Object*>& newest_first) {
    kids_.assign(newest_first.rbegin(), newest_first.rend());
  }
  void add_child(Object* c) { kids_.push_back(c); }  // as the newest
  void remove_child(Object* c) {
    auto it = std::find(kids_.rbegin(), kids_.rend(), c);
    if (it != kids_.rend()) kids_.erase(std::next(it).base());
  }

  // Only values that were set are stored; the rest come from the type's table.
  const rt::Value& value(int index) const;
  bool is_set(int index) const;
  void store(int index, rt::Value v);
  Callback callback(int index) const;
  void store_callback(int index, Callback cb);

  AppData& appdata() { return appdata_; }
  const AppData& appdata() const { return appdata_; }
  // Application data its owner keeps elsewhere for a while (heldappdata.hpp): `store` puts
  // the values of `keys` in place. Not copied with the object.
  void hold_appdata(std::vector<std::string> keys, std::function<void()> store);
  void release_appdata() { held_.reset(); }
  // Runs the store of the held keys, once, when `key` is one of them or is empty (the whole
  // store is wanted); before anything reads or writes the object's application data.
  void settle_appdata(std::string_view key = {}) const;
  // `Default…` properties set on this object, for children of type `type`.
  struct DefaultValue {
    Type type;
    int index;
    rt::Value value;
  };
  std::vector<DefaultValue>& defaults() { return defaults_; }
  const std::vector<DefaultValue>& defaults() const { return defaults_; }
  // Copies values, callbacks, application data and defaults (not the tree).
  void copy_state_from(const Object& o);

  // Defers a derivation until one of the properties it writes is read or stored; it replaces
  // a deferred one that writes the same properties.
  void defer(std::shared_ptr<const Derivation> d, int some_written_index);

  // Set while delete runs on this object, so that it runs once.
  bool deleting = false;
  // Set once observers were told of the object; changes before that are not reported.
  bool announced = false;
  // The model's change count when this object last changed (caches of derived values).
  mutable std::uint64_t stamp = 0;
  // Of a figure: the DrawingHolds that keep its views from drawing.
  int drawing_holds = 0;
  // Of a figure: its input runs while a callback runs, whatever the busy rules say
  // (take_input_while_busy).
  bool input_while_busy = false;
  // Of a figure: the modal figure in front when it was made (kRoot: none), which then does not
  // block its input (opened_from_modal).
  Handle opened_from_modal = 0;

 private:
  Handle handle_;
  const TypeInfo* info_;
  Object* parent_;
  std::vector<Object*> kids_;
  std::vector<std::pair<std::uint16_t, rt::Value>> values_;
  std::vector<std::pair<std::uint16_t, Callback>> callbacks_;
  AppData appdata_;
  struct HeldAppData {
    std::vector<std::string> keys;
    std::function<void()> store;
  };
  mutable std::unique_ptr<HeldAppData> held_;
  std::vector<DefaultValue> defaults_;
  mutable std::vector<std::shared_ptr<const Derivation>> pending_;
  // The properties the deferred derivations write, so that reading any other property does
  // not look at the derivations.
  mutable std::bitset<kMaxProperties> pending_writes_;
  // Runs the deferred derivations that write property `index`.
  void settle(int index) const;
  void note_pending_writes() const;
};

// Objects by a number: a paged table, so that finding one is an index and not a search of
// a hash table (a scan of a large scene finds every object by its handle). Numbers are
// never given twice, so a page is freed once all its objects are gone.
class NumberedObjects {
 public:
  // The object numbered `k` if its handle is exactly `h`: the slot keeps the handle beside
  // the object, so that a dead or foreign handle is told without reading the object.
  Object* find(std::size_t k, Handle h) const {
    const std::size_t page = k / kPage;
    if (page >= pages_.size() || !pages_[page]) return nullptr;
    const Slot& s = pages_[page]->slots[k % kPage];
    return s.handle == h ? s.object.get() : nullptr;
  }
  void add(std::size_t k, std::unique_ptr<Object> o);
  void erase(std::size_t k);
  void clear() { pages_.clear(); }

 private:
  static constexpr std::size_t kPage = 1024;
  struct Slot {
    Handle handle = 0;  // no object has handle 0 (the root is kept apart)
    std::unique_ptr<Object> object;
  };
  struct Page {
    std::array<Slot, kPage> slots;
    std::size_t live = 0;
  };
  std::vector<std::unique_ptr<Page>> pages_;
};

// The registry of live objects: one per run (tests reset it).
class World {
 public:
  World();
  Object* find(Handle h) const {
    if (h == 0.0) return root_;
    // Beyond 2^52 a double has no fraction, and no object got a number that large.
    if (!(h >= 1.0 && h < 0x1p52)) return nullptr;
    // The exact value: the number of a live object with another run's fraction is no handle.
    const auto whole = static_cast<std::size_t>(h);  // h >= 1: truncation is the floor
    return double(whole) == h ? figures_.find(whole, h) : objects_.find(whole, h);
  }
  Object& at(Handle h) const;  // raises "Invalid handle" for a dead handle
  Object& root() { return *root_; }
  // A new object, linked as the newest child of `parent`.
  Object& make(Type t, Object* parent, bool integer_handle);
  // Unlinks and frees one object (its children must be gone already).
  void erase(Object& o);
  // Frees every object but the root and clears the root's state; handle numbers go on.
  void clear();

  std::vector<Observer*> observers;
  // The figures made current, the latest last, each once: as a desktop's focus history, the
  // one current before a deleted figure becomes current again.
  std::vector<Handle> focus_history;

 private:
  // Integer handles (figures) by their number, the others by their whole part.
  NumberedObjects figures_, objects_;
  std::unique_ptr<Object> root_owner_;
  Object* root_ = nullptr;
};

World& world();

// Ancestor of type figure (the object itself for a figure), nullptr for the root.
Object* figure_of(Object* o);

}  // namespace hg
