/*
 * Builds, reshapes and copies column-major tables, in which element (r, c) lies at r + c * rows.
 * Matrices own their storage, while a view borrows a pointer, so its source must outlive it and
 * keep its storage in place. Shapes a table cannot take raise std::invalid_argument; indices are
 * not checked.
 */
#include "platform/runtime/matrix.hpp"

namespace rt {

Matrix::Matrix(std::initializer_list<std::initializer_list<double>> rowsList) {
  rows = rowsList.size();
  cols = rows ? rowsList.begin()->size() : 0;
  data.assign(rows * cols, 0.0);
  std::size_t r = 0;
  for (const auto& rowValues : rowsList) {
    if (rowValues.size() != cols) throw std::invalid_argument("rt::Matrix: ragged rows");
    std::size_t c = 0;
    // The literal reads by rows but is stored by columns: {{1, 2, 3}, {4, 5, 6}} becomes 1, 4, 2,
    // 5, 3, 6.
    for (double v : rowValues) (*this)(r, c++) = v;
    ++r;
  }
}

Matrix Matrix::over(std::vector<double>&& storage, std::size_t r, std::size_t c) {
  Matrix m;
  m.rows = r;
  m.cols = c;
  m.data = std::move(storage);
  // Shrinking keeps the allocation; growing appends zeros, and reallocates once the capacity is
  // exceeded.
  m.data.resize(r * c);
  return m;
}

Matrix Matrix::column(const std::vector<double>& v) {
  Matrix m;
  m.rows = v.size();
  m.cols = 1;
  m.data = v;
  return m;
}

Matrix Matrix::row(const std::vector<double>& v) {
  Matrix m;
  m.rows = 1;
  m.cols = v.size();
  m.data = v;
  return m;
}

std::vector<double> Matrix::col(std::size_t c) const {
  return std::vector<double>(data.begin() + static_cast<std::ptrdiff_t>(c * rows),
                             data.begin() + static_cast<std::ptrdiff_t>((c + 1) * rows));
}

std::vector<double> Matrix::row_values(std::size_t r) const {
  std::vector<double> v(cols);
  for (std::size_t c = 0; c < cols; ++c) v[c] = (*this)(r, c);
  return v;
}

void Matrix::append_row(const std::vector<double>& values) {
  // Only a 0 x 0 matrix takes its width from the row; a 0 x 3 one still demands three values.
  if (rows == 0 && cols == 0) cols = values.size();
  if (values.size() != cols) throw std::invalid_argument("rt::Matrix::append_row: width");
  std::vector<double> next((rows + 1) * cols);
  for (std::size_t c = 0; c < cols; ++c) {
    // One more row widens the stride, so later columns move: with 2 rows, (0, 1) goes from index 2
    // to 3.
    for (std::size_t r = 0; r < rows; ++r) next[r + c * (rows + 1)] = (*this)(r, c);
    next[rows + c * (rows + 1)] = values[c];
  }
  data = std::move(next);
  ++rows;
}

// Indices may repeat or come in any order, but each must be below `rows`.
Matrix Matrix::rows_of(const std::vector<std::size_t>& idx) const {
  Matrix m(idx.size(), cols);
  for (std::size_t c = 0; c < cols; ++c)
    for (std::size_t i = 0; i < idx.size(); ++i) m(i, c) = (*this)(idx[i], c);
  return m;
}

Matrix Matrix::from_value(const Value& v) {
  if (v.ndims() > 2) throw std::invalid_argument("rt::Matrix::from_value: more than 2 dimensions");
  Matrix m;
  m.rows = v.rows();
  m.cols = v.cols();
  m.data = v.to_doubles();
  return m;
}

MatrixView MatrixView::of(const Value& v) {
  if (!v.is_double() || v.is_complex() || v.ndims() > 2)
    throw std::invalid_argument("rt::MatrixView::of: not a real double table");
  MatrixView m;
  m.rows = v.rows();
  m.cols = v.cols();
  m.data = v.isempty() ? nullptr : v.data();
  return m;
}

Matrix MatrixView::copy() const {
  Matrix m;
  m.rows = rows;
  m.cols = cols;
  // A null pointer leaves the data empty while the shape, such as 0 x 3, is kept.
  if (data) m.data.assign(data, data + rows * cols);
  return m;
}

}  // namespace rt
