// The OpenGL view of one axes: a child widget of its figure's drawing area that places itself
// over the axes' position (with room for tick labels and titles), keeps a draw list in step
// with the model and draws it with the camera's transform; texts and tick labels are painted
// over the GL picture. The GL picture goes straight to a native window of its own inside the
// widget (swapped on its own), so that a frame of one view never makes Qt compose the rest of
// the figure's window.
#pragma once

#include <QtGui/QImage>
#include <QtGui/QRegion>
#include <QtWidgets/QWidget>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/callback.hpp"

class QOpenGLContext;
class QOffscreenSurface;
class QSurface;

namespace hgqt {

class DrawList;
struct AxesLook;

// Creates the view of an axes as a child of `parent`, the drawing area of the axes' figure
// (whose height is the figure's height in pixels). The view follows the model until the axes
// or the widget go away.
QWidget* create_axes_view(hg::Handle axes, QWidget* parent);

// Makes `context` current on the GUI thread once the views' drawing thread is not drawing:
// every GL context the GUI thread uses is taken through here.
bool make_current_on_gui(QOpenGLContext& context, QSurface* surface);

class AxesView : public QWidget {
 public:
  AxesView(hg::Handle axes, QWidget* parent);
  ~AxesView() override;

  hg::Handle axes() const { return axes_; }
  DrawList& draw_list();
  // The view's picture (GL drawing and painted texts) at `scale` times its size.
  QImage render_image(double scale);
  // The object drawn under a pixel of the figure (from its lower left); NaN when none.
  hg::Handle pick(double fig_x, double fig_y);
  // Puts the widget where the axes are (after a change of their or the figure's position).
  void place();
  // Places again the views of the other axes of the figure that hold room for texts, whose
  // room ends at this one's box (after it moved, or when it goes).
  void place_neighbours() const;
  // Text `h` is no longer a child of the axes (it moved to another parent): its room goes.
  void forget_text(hg::Handle h);
  // Notes a change of an object of the model (the axes, a child, the figure); repaints later.
  // `geometry`: the view's place may change; `everything`: every item is rebuilt (the axes'
  // Color fills "auto" markers).
  void model_changed(hg::Handle h, bool geometry, bool everything);
  // Asks for a frame on screen. Frames asked for until the event loop next delivers posted
  // events are drawn once; while the figure's drawing is held (hg::DrawingHold), once after.
  void request_frame();
  // The figure's drawing hold ended: the frame asked for meanwhile is asked for now.
  void resume_drawing();
  // True while a frame waits for the figure's drawing hold to end.
  bool frame_held() const { return held_; }
  // The frame as the screen shows it, drawn now (GL texts included); the picture at scale 1
  // when the view has no GL yet.
  QImage grab_frame();
  // True when the last frame on screen started from the kept picture of the objects that
  // did not change (see draw_gl).
  bool drew_from_layer() const { return from_layer_; }
  // Frames shown on screen so far.
  std::uint64_t frames_shown() const { return frames_; }
  // True when the GL part of the last frame on screen was drawn on the drawing thread, while
  // the GUI thread went on with the next view.
  bool drew_on_thread() const { return on_thread_; }
  // Whether frames on screen may be drawn on the drawing thread (where the GL allows it); on
  // by default.
  static void set_thread_drawing(bool on);
  // Triangles handed to the GL by the last drawing (a frame or a picture).
  std::size_t triangles_drawn() const { return triangles_.load(std::memory_order_relaxed); }
  // Bytes of the objects' arrays (positions, index lists, colours, textures) sent to the GPU so
  // far; the colours a frame lights are not counted.
  std::uint64_t bytes_uploaded() const;
  // Draw calls the objects took in the last drawing.
  std::size_t draw_calls() const { return draw_calls_.load(std::memory_order_relaxed); }

  struct Gpu;
  struct Frame;
  class Surface;

 protected:
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  friend class Surface;
  // Sets GL up on the view's window, once; false when it cannot.
  bool initialize_gl();
  // Makes the view's GL context current (on its window, else on a surface off screen); false
  // when the view has no GL yet.
  bool make_current();
  // Draws a frame into the frame buffer `target` of the current context, `width` x `height`
  // pixels at the screen's pixel ratio, with the painted texts.
  void paint_frame(unsigned target, int width, int height, double dpr);
  // Paints the texts over the GL picture in the frame buffer bound in the current context.
  void paint_texts(int width, int height, double dpr);
  // Draws the frame on the view's window; it is shown once every frame asked for is drawn.
  // The GL part goes to the drawing thread when that is free, and the texts follow when the
  // frames are shown.
  void show_frame();
  // Shows the frames drawn, unless more are asked for: the software GL rasterizes one view's
  // frame while the next view is drawn.
  static void swap_drawn_frames();
  // Waits until the drawing thread is done with this view's context, which is then the GUI
  // thread's again.
  void finish_thread_drawing();
  // While the figure's drawing is held, shows on the view's window what its objects stand on
  // (the figure's colour, the plot box's backdrop and grid as last laid out), never what the
  // window system leaves in a window nobody drew on: black.
  void show_backdrop();
  // Draws a frame (the texts only when none) on the view's window on this thread.
  void draw_here(const Frame* f, double dpr);
  static bool any_pending();  // frames asked for and not drawn yet
  // The native window shows only where no sibling widget above the view covers it and within
  // the parent, as a plain widget would be covered and clipped; masks follow the siblings.
  QRegion uncovered() const;
  bool update_mask();  // true when the mask changed
  void schedule_mask();
  bool can_draw() const;
  // What the frame draws, read from the model (GUI thread); then its GL drawing into the
  // frame buffer bound in the current context (any thread holding the context).
  Frame prepare_frame(int width, int height, double scale);
  // What a frame draws before and around the objects, from the look of the axes: transform,
  // backdrop, grid, axis lines, light.
  Frame frame_of_look(const AxesLook& look, int width, int height, double scale);
  void draw_frame(const Frame& f);
  // Tick labels and texts, in the widget's own pixels (the painter carries any scale).
  void paint_overlay(QPainter& p);
  // Notes whether the figure's drawing is held now (a frame then waits for its end).
  bool hold_frame();

  hg::Handle axes_;
  bool from_layer_ = false;
  std::uint64_t frames_ = 0;
  std::atomic<std::size_t> triangles_ = 0;  // written where the GL part is drawn
  std::atomic<std::size_t> draw_calls_ = 0;  // likewise
  bool drawn_ = false;  // a frame waits to be shown
  bool held_ = false;   // a frame waits for the figure's drawing hold to end
  bool laid_out_ = false;  // a frame has read the look of the axes
  bool list_stale_ = true;  // a change was noticed since the draw list last read the model
  bool on_thread_ = false;  // its GL part was drawn (or is being drawn) on the drawing thread
  bool texts_due_ = false;  // its texts are painted when it is shown
  bool in_flight_ = false;  // the drawing thread holds the context
  std::shared_ptr<Frame> deferred_;  // a small frame drawn when the others are handed out
  std::unique_ptr<DrawList> list_;
  std::unique_ptr<QOpenGLContext> context_;  // before gpu_: its buffers go first
  std::unique_ptr<QOffscreenSurface> offscreen_;
  std::unique_ptr<Gpu> gpu_;
  Surface* surface_ = nullptr;  // owned by its container, a child widget filling the view
  QWidget* container_ = nullptr;
  QRegion mask_;
  bool mask_set_ = false, mask_pending_ = false;
  // Margins of the widget around the plot box, pixels: left, bottom, right, top.
  double margin_[4] = {0, 0, 0, 0};
  // The plot box (figure pixels) the widget was last placed around.
  std::array<double, 4> placed_box_{};
  // What each shown text of the axes that sticks out of the plot box needs beyond it, the
  // same way round as the margins: a text is drawn where it stands, outside the box too (a
  // read-out under a colour strip). The room is what they need now.
  std::map<hg::Handle, std::array<double, 4>> text_needs_;
  // What text `h` needs beyond the plot box, when it is a shown text of the axes sticking out.
  std::optional<std::array<double, 4>> text_need(hg::Handle h) const;
  // Notes what text `h` needs now; true when the room changed.
  bool note_text_room(hg::Handle h);
  // Measures what every text of the axes needs, after the plot box moved.
  void measure_text_room();
  // The room the texts need now: the most any of them needs on each side.
  std::array<double, 4> text_room() const;
  // The views of the other axes of the figure: no room for texts covers their plot boxes.
  std::vector<AxesView*> neighbours() const;
  // A corner of the plot box on the edge carrying each axis line, as last drawn.
  std::array<std::array<double, 3>, 3> axis_base_{};
};

// The view drawing an axes, nullptr when none.
AxesView* axes_view(hg::Handle axes);
// Every view, for the window pictures.
std::vector<AxesView*> axes_views();

}  // namespace hgqt
