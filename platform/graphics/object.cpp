/*
 * Keeps the state of graphics objects and the process-wide registry that finds them by numeric
 * handle. Property reads and writes first settle deferred derivations that would write the same
 * index, so a value may be computed only when first asked for. App data has a similar one-shot
 * delayed store, which must be settled before the data is copied. World::make numbers an object,
 * files it in one of two paged tables and links it to its parent; World::erase undoes this.
 */
#include "platform/graphics/object.hpp"

#include <algorithm>
#include <cmath>
#include <random>

#include "platform/graphics/observer.hpp"
#include "platform/runtime/errors.hpp"

namespace hg {

// Returns items_.size() when the key is absent; callers test for that before indexing items_ or
// the parallel stamps_.
std::size_t AppData::index_of(std::string_view key) const {
  std::size_t i = 0;
  while (i < items_.size() && items_[i].first != key) ++i;
  return i;
}

const rt::Value* AppData::find(std::string_view key) const {
  const std::size_t i = index_of(key);
  return i < items_.size() ? &items_[i].second : nullptr;
}

namespace {
// One counter serves every AppData and starts at 1, so a key removed and set again gets a new
// stamp, and 0 is free to mean "no such key" in stamp().
std::uint64_t next_stamp() {
  static std::uint64_t last = 0;
  return ++last;
}
}  // namespace

void AppData::set(std::string_view key, rt::Value v) {
  const std::size_t i = index_of(key);
  if (i == items_.size()) {
    items_.emplace_back(std::string(key), std::move(v));
    stamps_.push_back(next_stamp());
    return;
  }
  items_[i].second = std::move(v);
  stamps_[i] = next_stamp();
}

bool AppData::remove(std::string_view key) {
  const std::size_t i = index_of(key);
  if (i == items_.size()) return false;
  stamps_.erase(stamps_.begin() + std::ptrdiff_t(i));
  items_.erase(items_.begin() + std::ptrdiff_t(i));
  return true;
}

std::uint64_t AppData::stamp(std::string_view key) const {
  const std::size_t i = index_of(key);
  return i < items_.size() ? stamps_[i] : 0;
}

void AppData::touch(std::string_view key) {
  const std::size_t i = index_of(key);
  if (i < items_.size()) stamps_[i] = next_stamp();
}

rt::Value AppData::as_struct() const {
  rt::Value s = rt::Value::structure();
  for (const auto& [k, v] : items_) s.set_field(k, v);
  return s;
}

// Pending derivations that write some_written_index are discarded without running, along with
// whatever else they would have written.
void Object::defer(std::shared_ptr<const Derivation> d, int some_written_index) {
  std::erase_if(pending_, [&](const auto& p) { return p->writes(some_written_index); });
  pending_.push_back(std::move(d));
  note_pending_writes();
}

// Rebuilt from scratch because two pending derivations may share an index, so one leaving the list
// does not prove its bits can be cleared.
void Object::note_pending_writes() const {
  pending_writes_.reset();
  for (const auto& d : pending_)
    for (int i : d->written()) pending_writes_.set(static_cast<std::size_t>(i));
}

void Object::settle(int index) const {
  if (!pending_writes_.test(static_cast<std::size_t>(index))) return;
  for (std::size_t k = 0; k < pending_.size();) {
    if (!pending_[k]->writes(index)) {
      ++k;
      continue;
    }
    // Taken off the list before it runs, so that reading or storing the same index inside apply
    // does not start it again; the local pointer keeps it alive meanwhile. k stays put because the
    // next entry has moved into its place.
    const std::shared_ptr<const Derivation> d = pending_[k];
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(k));
    // Reading a value may fill it in: the object is only logically const here.
    d->apply(const_cast<Object&>(*this));
  }
  note_pending_writes();
}

// The reference points at stored state or the type's default, so a later store may change what it
// refers to.
const rt::Value& Object::value(int index) const {
  if (!pending_.empty()) settle(index);
  for (const auto& [i, v] : values_)
    if (i == index) return v;
  return info_->def(index).def;
}

bool Object::is_set(int index) const {
  if (!pending_.empty()) settle(index);
  for (const auto& kv : values_)
    if (kv.first == index) return true;
  for (const auto& kv : callbacks_)
    if (kv.first == index) return true;
  return false;
}

void Object::store(int index, rt::Value v) {
  // The other values a deferred derivation writes along with this one are filled in first.
  if (!pending_.empty()) settle(index);
  // With derivations already settled, the new value lands last; one run afterwards would overwrite
  // it.
  for (auto& [i, old] : values_)
    if (i == index) {
      old = std::move(v);
      return;
    }
  if (values_.empty()) values_.reserve(4);  // most objects get a handful of values
  values_.emplace_back(static_cast<std::uint16_t>(index), std::move(v));
}

Callback Object::callback(int index) const {
  for (const auto& [i, cb] : callbacks_)
    if (i == index) return cb;
  // Never set: the table's default command (CloseRequestFcn "closereq").
  return Callback(info_->def(index).command);
}

void Object::store_callback(int index, Callback cb) {
  for (auto& [i, old] : callbacks_)
    if (i == index) {
      old = std::move(cb);
      return;
    }
  callbacks_.emplace_back(static_cast<std::uint16_t>(index), std::move(cb));
}

void Object::hold_appdata(std::vector<std::string> keys, std::function<void()> store) {
  held_ = std::make_unique<HeldAppData>(HeldAppData{std::move(keys), std::move(store)});
}

// An empty key settles whatever is held; otherwise only a listed key triggers the store.
void Object::settle_appdata(std::string_view key) const {
  if (!held_ ||
      (!key.empty() && std::find(held_->keys.begin(), held_->keys.end(), key) == held_->keys.end()))
    return;
  // Dropped first: the store sets those keys itself.
  const std::unique_ptr<HeldAppData> held = std::move(held_);
  held->store();
}

// Handle, parent and children are not copied. Pending derivations are shared, and each object
// later applies them to itself.
void Object::copy_state_from(const Object& o) {
  o.settle_appdata();
  values_ = o.values_;
  pending_ = o.pending_;
  pending_writes_ = o.pending_writes_;
  callbacks_ = o.callbacks_;
  appdata_ = o.appdata_;
  defaults_ = o.defaults_;
}

namespace {

// Handle numbers run on for the whole process: a deleted object's number is never given
// again, and the per-run fraction keeps numbers saved by another run from naming live
// objects.
double next_figure_number = 1.0;
double next_object_number = 100.0;

// The result is between 1/8192 and 8191/8192, never 0, so a non-figure handle is never whole: a
// draw of 4096 makes the first one 100.5.
double run_fraction() {
  static const double f = [] {
    std::random_device rd;
    std::uniform_int_distribution<int> d(1, 8191);
    return d(rd) / 8192.0;
  }();
  return f;
}

}  // namespace

void NumberedObjects::add(std::size_t k, std::unique_ptr<Object> o) {
  const std::size_t page = k / kPage;
  if (page >= pages_.size()) pages_.resize(page + 1);
  if (!pages_[page]) pages_[page] = std::make_unique<Page>();
  Slot& s = pages_[page]->slots[k % kPage];
  s.handle = o->handle();
  s.object = std::move(o);
  ++pages_[page]->live;
}

// k must be occupied. A page is freed with its last object, but its place in pages_ remains.
void NumberedObjects::erase(std::size_t k) {
  std::unique_ptr<Page>& page = pages_[k / kPage];
  page->slots[k % kPage] = Slot{};
  if (--page->live == 0) page.reset();
}

World::World() {
  clear();
}

Object& World::at(Handle h) const {
  Object* o = find(h);
  if (!o) throw rt::RuntimeError("Invalid handle");
  return *o;
}

Object& World::make(Type t, Object* parent, bool integer_handle) {
  Handle h = 0;
  if (integer_handle) {
    h = next_figure_number;
    next_figure_number += 1.0;
  } else {
    h = next_object_number + run_fraction();
    next_object_number += 1.0;
  }
  auto o = std::make_unique<Object>(h, type_info(t), parent);
  Object& ref = *o;
  (integer_handle ? figures_ : objects_).add(static_cast<std::size_t>(h), std::move(o));
  if (parent) parent->add_child(&ref);
  return ref;
}

// Children are detached, not erased. Handle 100.5 truncates to 100, which differs, so objects_ is
// chosen; figure handle 1 equals its truncation. The root is in neither table and must not be
// passed.
void World::erase(Object& o) {
  for (Object* c : o.children()) c->set_parent(nullptr);
  // Children go newest first, found at the back of the list: cheap.
  if (Object* p = o.parent()) p->remove_child(&o);
  const Handle h = o.handle();
  const auto whole = static_cast<std::size_t>(h);
  (double(whole) == h ? figures_ : objects_).erase(whole);
}

// The number counters and observers are left alone, so old handles do not come to name new
// objects.
void World::clear() {
  figures_.clear();
  objects_.clear();
  focus_history.clear();
  root_owner_ = std::make_unique<Object>(0.0, type_info(Type::Root), nullptr);
  root_ = root_owner_.get();
}

World& world() {
  static World w;
  return w;
}

// A figure returns itself; null, or a chain without a figure, gives null.
Object* figure_of(Object* o) {
  while (o && o->type() != Type::Figure) o = o->parent();
  return o;
}

void add_observer(Observer* o) {
  world().observers.push_back(o);
}
// Removes every registration of o, including duplicates.
void remove_observer(Observer* o) {
  auto& v = world().observers;
  v.erase(std::remove(v.begin(), v.end(), o), v.end());
}

}  // namespace hg
