// The OpenGL view of one axes: a child widget of its figure's drawing area that places itself
// over the axes' position (with room for tick labels and titles), keeps a draw list in step
// with the model and draws it with the camera's transform; texts and tick labels are painted
// over the GL picture.
#pragma once

#include <QtGui/QImage>
#include <QtOpenGLWidgets/QOpenGLWidget>

#include <array>
#include <memory>
#include <vector>

#include "platform/graphics/callback.hpp"

namespace hgqt {

class DrawList;

// Creates the view of an axes as a child of `parent`, the drawing area of the axes' figure
// (whose height is the figure's height in pixels). The view follows the model until the axes
// or the widget go away.
QWidget* create_axes_view(hg::Handle axes, QWidget* parent);

class AxesView : public QOpenGLWidget {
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
  // Notes a change of an object of the model (the axes, a child, the figure); repaints later.
  // `geometry`: the view's place may change; `everything`: every item is rebuilt (the axes'
  // Color fills "auto" markers).
  void model_changed(hg::Handle h, bool geometry, bool everything);
  // True when the last frame on screen started from the kept picture of the objects that
  // did not change (see draw_gl).
  bool drew_from_layer() const { return from_layer_; }

  struct Gpu;

 protected:
  void initializeGL() override;
  void paintGL() override;

 private:
  void draw_gl(int width, int height, double scale);
  // Tick labels and texts, in the widget's own pixels (the painter carries any scale).
  void paint_overlay(QPainter& p);

  hg::Handle axes_;
  bool in_paint_ = false;  // drawing the widget itself (not a picture at another scale)
  bool from_layer_ = false;
  std::unique_ptr<DrawList> list_;
  std::unique_ptr<Gpu> gpu_;
  // Margins of the widget around the plot box, pixels: left, bottom, right, top.
  double margin_[4] = {0, 0, 0, 0};
  // A corner of the plot box on the edge carrying each axis line, as last drawn.
  std::array<std::array<double, 3>, 3> axis_base_{};
};

// The view drawing an axes, nullptr when none.
AxesView* axes_view(hg::Handle axes);
// Every view, for the window pictures.
std::vector<AxesView*> axes_views();

}  // namespace hgqt
